#pragma once
// The amount of a reward within the bounds its currency's cash rule sets.
#include "game/rewardclient/RdmRecords.h"
#include "game/rewardclient/ValueLimit.h"

namespace pm::RdmNS {

class CoinRule {
public:
    virtual ~CoinRule() = default;
    // The amount; 0 or less blocks the reward.
    virtual float GetValue(const ValueLimit& valueLimit) = 0;
    virtual CoinRuleType GetCoinRuleType() const = 0;
};

}  // namespace pm::RdmNS
