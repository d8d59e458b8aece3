#pragma once
// A currency's cash rule: the bounds of the next reward, from the balance the rule watches.
#include "game/rewardclient/ValueLimit.h"

#include <optional>

namespace pm::RdmNS {

class CashRuleManager {
public:
    virtual ~CashRuleManager() = default;
    // None when the rule has no usable parameter entry.
    virtual std::optional<ValueLimit> GetNextValueLimit() = 0;
};

}  // namespace pm::RdmNS
