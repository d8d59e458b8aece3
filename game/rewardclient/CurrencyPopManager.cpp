/*
 * Builds one currency's cash rule and its pop rules from configuration, then answers requests by
 * event name. A request first gets bounds from the cash rule, then passes them to the event's pop
 * rule, which decides and counts. Configuration errors do not escape as parse exceptions: the
 * faulty part is left out and requests that need it get a failed result.
 */
#include "game/rewardclient/CurrencyPopManager.h"

#include "engine/core/Log.h"
#include "game/rewardclient/CostTotalCashRule.h"
#include "game/rewardclient/EventWithCoolDown.h"
#include "game/rewardclient/EventWithInterval.h"
#include "game/rewardclient/EventWithRate.h"
#include "game/rewardclient/FixedCoinRule.h"
#include "game/rewardclient/RandCoinRule.h"
#include "game/rewardclient/RandCostTotalCashRule.h"
#include "game/rewardclient/RdmBase.h"

#include <stdexcept>

namespace pm::RdmNS {

// The rules built here keep references to achievements, random and clock, so these must outlive
// this object.
CurrencyPopManager::CurrencyPopManager(const CurrencyConfig& config, const RdmAchievementManager& achievements,
                                       Random& random, IClock& clock)
    : _currency(config.currency), _isFloat(config.isFloat) {
    const CashRule& cash = config.cashRule;
    if (cash.name == "cost_total") {
        _cashRule = std::make_unique<CostTotalCashRule>(cash, achievements, _currency);
    } else if (cash.name == "rand_cost_total") {
        _cashRule = std::make_unique<RandCostTotalCashRule>(cash, achievements, _currency);
    } else {
        RdmBase::LogError("unknown cash rule \"" + cash.name + "\" of currency " + _currency);
    }
    for (const auto& rule : config.popRules) {
        // A later usable rule for the same event replaces the earlier one; a rule that yields null
        // leaves the earlier one in place.
        if (auto event = MakeEvent(rule, random, clock)) _events[rule.eventName] = std::move(event);
    }
}

std::unique_ptr<EventPopManager> CurrencyPopManager::MakeEvent(const PopRule& rule, Random& random,
                                                               IClock& clock) const {
    // An unknown rule name is dropped without a log entry. The last return below relies on this
    // check, since it takes the remaining name to be the cooldown rule.
    if (rule.name != "event_with_rate" && rule.name != "event_with_interval" && rule.name != "event_with_cooldown") {
        return nullptr;
    }
    // Both number parsers throw invalid_argument, so a bad number costs this one pop rule and not
    // the whole currency.
    try {
        int param = RdmBase::ParseInt(rule.param);
        std::unique_ptr<CoinRule> coin;
        if (rule.coinRuleName == "fixed_coin") {
            coin = std::make_unique<FixedCoinRule>(RdmBase::ParseFloat(rule.coinNum));
        } else {
            // Whatever the name, a coin rule other than "fixed_coin" draws at random, and coinNum
            // is then not parsed.
            coin = std::make_unique<RandCoinRule>(random);
        }
        if (rule.name == "event_with_rate")
            return std::make_unique<EventWithRate>(rule, std::move(coin), param, random);
        if (rule.name == "event_with_interval")
            return std::make_unique<EventWithInterval>(rule, std::move(coin), param);
        return std::make_unique<EventWithCoolDown>(rule, std::move(coin), param, clock);
    } catch (const std::invalid_argument& e) {
        RdmBase::LogError("skip the pop rule of event \"" + rule.eventName + "\" in " + _currency + ": " + e.what());
        return nullptr;
    }
}

CanShowResult CurrencyPopManager::ShowCollectWithEvent(const std::string& eventName) {
    if (!_cashRule) return CanShowResult::Fail("no known cash rule for currency " + _currency);
    // The bounds are fetched before the event lookup, so a missing cash entry is reported even
    // when the event is unknown too.
    auto limit = _cashRule->GetNextValueLimit();
    if (!limit) return CanShowResult::Fail("no cash rule entry for currency " + _currency);
    auto event = _events.find(eventName);
    if (event == _events.end()) return CanShowResult::Fail("not found this event pop manager");
    return event->second->CanShowAndCount(_currency, _isFloat, *limit);
}

}  // namespace pm::RdmNS
