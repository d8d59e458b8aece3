#pragma once
// The reward bridge as the move settlement reaches it: is the reward layer open, and the move rewards.
#include "game/shell/Crood.h"

namespace pm {

class IFxController {
public:
    virtual ~IFxController() = default;
    virtual bool HasFx() const = 0;
    virtual void ShowPassLevel() = 0;
    virtual void ShowLevelPP() = 0;
    virtual void ShowFreeAM() = 0;
    virtual void ShowMerge() = 0;
    virtual void ShowBigNumber(Crood crood) = 0;
};

}  // namespace pm
