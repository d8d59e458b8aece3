#pragma once
// The UI hub as the board and the shell reach it: the HUD's lock, merge preview, reset and loading.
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
};

}  // namespace pm
