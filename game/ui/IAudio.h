#pragma once
// The game's sound effects and looping music, by sound key.
#include "engine/core/Task.h"

namespace pm {

class IAudio {
public:
    virtual ~IAudio() = default;
    virtual Task<void> PreLoad(int preloadCount, int threshold) = 0;
    virtual void PlayConnect(int count) = 0;
    virtual void PlayMerge(int count) = 0;
    virtual void PlayGameEntry() = 0;
    virtual void PlayLevelBar() = 0;
    virtual void PlayPopUp() = 0;
    virtual void PlayPopClose() = 0;
    virtual void PlayUIClick() = 0;
    virtual void PlayPPFly() = 0;
    virtual void Play2048Boom() = 0;
    virtual void SetMute(bool mute) = 0;
};

}  // namespace pm
