#pragma once
// A pop rule of one game event: decides whether a reward may pop now and how much, and counts it.
#include "game/rewardclient/RdmRecords.h"
#include "game/rewardclient/ValueLimit.h"

#include <string>

namespace pm::RdmNS {

class EventPopManager {
public:
    virtual ~EventPopManager() = default;
    virtual const std::string& GetEventName() const = 0;
    virtual CanShowResult CanShowAndCount(const std::string& currency, bool isFloat, const ValueLimit& valueLimit) = 0;
};

}  // namespace pm::RdmNS
