#pragma once
// The cash rule "cost_total": bounds follow the currency's balance.
#include "game/rewardclient/BaseCostTotalCashRule.h"

namespace pm::RdmNS {

class CostTotalCashRule final : public BaseCostTotalCashRule {
public:
    using BaseCostTotalCashRule::BaseCostTotalCashRule;
    CashRuleManagerType GetCashRuleManagerType() const override { return CashRuleManagerType::CostTotalCashRule; }
    float GetJudgeValue() const override { return _achievements.GetCash(_currency); }
};

}  // namespace pm::RdmNS
