#pragma once
// What the collect panel is opened with: the pop answer and the reward event that produced it.
#include <string>

#include "game/rewardclient/RdmRecords.h"

namespace pm {

struct UIRdmCollectData {
    CanShowResult Result;
    // The reward event ("MergePP"); also the rewarded-video placement when the panel asks for one.
    std::string EventName;

    const std::string& Currency() const { return Result.currency; }
};

}  // namespace pm
