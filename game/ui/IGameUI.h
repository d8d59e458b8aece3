#pragma once
// The UI hub as the board, the shell and the effects reach it: the HUD's lock, merge preview, reset and loading,
// and the level bar's world positions that reward flights and fireworks aim at.
#include "engine/core/Math.h"
#include "engine/core/Task.h"

namespace pm {

class IGameUI {
public:
    virtual ~IGameUI() = default;
    virtual Task<void> PreLoad(bool visible) = 0;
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
