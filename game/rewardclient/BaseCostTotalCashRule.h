#pragma once
// A cash rule keyed on one of the currency's totals: the entry for the current total gives the bounds.
#include "game/rewardclient/CashRuleManager.h"
#include "game/rewardclient/RdmAchievementManager.h"
#include "game/rewardclient/RdmConfig.h"

#include <string>
#include <vector>

namespace pm::RdmNS {

class BaseCostTotalCashRule : public CashRuleManager {
public:
    // Entries whose text does not parse are skipped (and logged).
    BaseCostTotalCashRule(const CashRule& rule, const RdmAchievementManager& achievements, std::string currency);

    std::optional<ValueLimit> GetNextValueLimit() override;

    virtual CashRuleManagerType GetCashRuleManagerType() const = 0;
    virtual float GetJudgeValue() const = 0;

    const std::vector<CostTotalParam>& Params() const { return _params; }

protected:
    const RdmAchievementManager& _achievements;
    const std::string _currency;

private:
    std::vector<CostTotalParam> _params;
};

}  // namespace pm::RdmNS
