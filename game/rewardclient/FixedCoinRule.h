#pragma once
// A fixed reward amount, refused under a balance-based cash rule once it reaches the rule's upper bound.
#include "game/rewardclient/CoinRule.h"

namespace pm::RdmNS {

class FixedCoinRule final : public CoinRule {
public:
    explicit FixedCoinRule(float amount) : _amount(amount) {}
    float GetValue(const ValueLimit& valueLimit) override;
    CoinRuleType GetCoinRuleType() const override { return CoinRuleType::Fixed; }

private:
    float _amount;
};

}  // namespace pm::RdmNS
