#pragma once
// The cash rule "rand_cost_total": bounds follow the part of the balance that came from random amounts.
#include "game/rewardclient/BaseCostTotalCashRule.h"

namespace pm::RdmNS {

class RandCostTotalCashRule final : public BaseCostTotalCashRule {
public:
    using BaseCostTotalCashRule::BaseCostTotalCashRule;
    CashRuleManagerType GetCashRuleManagerType() const override { return CashRuleManagerType::RandCostTotalCashRule; }
    float GetJudgeValue() const override { return _achievements.GetRandCash(_currency); }
};

}  // namespace pm::RdmNS
