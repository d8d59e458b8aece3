#pragma once
// A reward amount drawn uniformly between the cash rule's bounds, both included.
#include "engine/core/Random.h"
#include "game/rewardclient/CoinRule.h"

namespace pm::RdmNS {

class RandCoinRule final : public CoinRule {
public:
    explicit RandCoinRule(Random& random) : _random(random) {}
    float GetValue(const ValueLimit& valueLimit) override {
        return _random.Range(valueLimit.minLimit, valueLimit.maxLimit);
    }
    CoinRuleType GetCoinRuleType() const override { return CoinRuleType::Rand; }

private:
    Random& _random;
};

}  // namespace pm::RdmNS
