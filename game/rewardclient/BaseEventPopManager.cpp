/*
 * Runs one request through the subclass's Judge, then the coin rule, and hands the outcome to
 * Count before returning it. The coin rule is not asked when Judge blocks, so no amount is drawn
 * for a blocked request.
 */
#include "game/rewardclient/BaseEventPopManager.h"

#include "game/rewardclient/RdmBase.h"

namespace pm::RdmNS {

BaseEventPopManager::BaseEventPopManager(const PopRule& rule, std::unique_ptr<CoinRule> coinRule)
    : _eventName(rule.eventName), _pickCondition(rule.pickCondition), _coinRule(std::move(coinRule)) {}

CanShowResult BaseEventPopManager::CanShowAndCount(const std::string& currency, bool isFloat,
                                                   const ValueLimit& valueLimit) {
    CanShowResult result;
    if (auto reason = Judge()) {
        result = CanShowResult::Fail(*reason);
    } else {
        float amount = _coinRule->GetValue(valueLimit);
        if (amount <= 0) {
            result = CanShowResult::Fail("block by value " + RdmBase::FloatText(amount));
        } else {
            // A doubled reward is offered at half, so that doubling it gives the drawn amount.
            if (_pickCondition == PickCondition::doubleRule) amount /= 2;
            result = CanShowResult::Success(currency, isFloat, _pickCondition, _coinRule->GetCoinRuleType(), amount);
        }
    }
    // Refusals must be counted as well: EventWithInterval works its block down on them and would
    // otherwise never open again.
    Count(result);
    return result;
}

}  // namespace pm::RdmNS
