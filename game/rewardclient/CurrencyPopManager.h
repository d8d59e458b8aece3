/*
 * Holds what is built once from a currency's configuration and is then asked repeatedly by event
 * name. The pop rules keep counters between requests, so asking for a decision can change the next
 * one.
 */
#pragma once
// The decisions of one currency: its cash rule and the pop rule of each game event.
#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "game/rewardclient/CashRuleManager.h"
#include "game/rewardclient/EventPopManager.h"
#include "game/rewardclient/RdmAchievementManager.h"
#include "game/rewardclient/RdmConfig.h"

#include <map>
#include <memory>
#include <string>

namespace pm::RdmNS {

class CurrencyPopManager {
public:
    CurrencyPopManager(const CurrencyConfig& config, const RdmAchievementManager& achievements, Random& random,
                       IClock& clock);

    // Not a plain query: once an event's rule is reached, its answer is counted.
    CanShowResult ShowCollectWithEvent(const std::string& eventName);

    const std::string& Currency() const { return _currency; }
    bool HasCashRule() const { return _cashRule != nullptr; }
    size_t EventCount() const { return _events.size(); }

private:
    std::unique_ptr<EventPopManager> MakeEvent(const PopRule& rule, Random& random, IClock& clock) const;

    std::string _currency;
    bool _isFloat;
    // Null when the configuration names an unknown cash rule; each request then fails before an
    // event is looked up.
    std::unique_ptr<CashRuleManager> _cashRule;
    std::map<std::string, std::unique_ptr<EventPopManager>> _events;
};

}  // namespace pm::RdmNS
