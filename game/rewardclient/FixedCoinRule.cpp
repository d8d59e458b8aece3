/*
 * Answers with the fixed amount or with -1, which callers read as a refusal.
 */
#include "game/rewardclient/FixedCoinRule.h"

namespace pm::RdmNS {

float FixedCoinRule::GetValue(const ValueLimit& valueLimit) {
    switch (valueLimit.cashRuleManagerType) {
        case CashRuleManagerType::CostTotalCashRule:
            // minLimit plays no part; an amount of 5 with a maxLimit of 5 is refused.
            return _amount < valueLimit.maxLimit ? _amount : -1.f;
        case CashRuleManagerType::RandCostTotalCashRule:
            return _amount;
        case CashRuleManagerType::Unknow:
            break;
    }
    return -1.f;
}

}  // namespace pm::RdmNS
