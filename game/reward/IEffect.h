#pragma once
// The board effects: merge bursts, level-up fireworks, the 2048 burst and the reward sparks.
#include "engine/core/Math.h"
#include "engine/core/Task.h"

namespace pm {

class IEffect {
public:
    virtual ~IEffect() = default;
    virtual Task<void> PreLoad() = 0;
    virtual void PlayLevelUpEffect() = 0;
    virtual void PlayCrashEffect(Vec3 pos) = 0;
    virtual void PlayMaxValueEffect(Vec3 pos) = 0;
    virtual Task<void> PlayMergeEffect(Vec3 pos, Rgba color) = 0;
    virtual Task<void> PlaySelectEffect(Vec3 pos, Rgba color) = 0;
    virtual void PlayPPCardEffect() = 0;
    virtual Task<void> PlayDollerFall(Vec3 worldPos) = 0;
    virtual Task<void> PlayAmazonMagicEffect(Vec3 startPos, Vec3 endPos) = 0;
};

}  // namespace pm
