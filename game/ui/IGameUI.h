#pragma once
// The UI hub: loads the HUD, and is what the board, the shell and the effects reach it through: the HUD's lock,
// merge preview, reset, and the level bar's world positions that reward flights and fireworks aim at.
#include "engine/core/Math.h"
#include "game/ui/IUI.h"

namespace pm {

class IGameUI : public IUI {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void ShowPreview(int value) = 0;
    virtual void HidePreview() = 0;
    virtual void Reset() = 0;
    virtual Vec3 GetPreLevelBallPosition() = 0;
    virtual Vec3 GetLevelCenterPosition() = 0;
    virtual Vec3 GetNextLevelBallPosition() = 0;
};

}  // namespace pm
