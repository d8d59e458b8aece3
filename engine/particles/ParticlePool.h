#pragma once
// A pool of particle effects built from one template; idle ones wait, stopped and inactive, under a holder node.
#include "engine/particles/ParticleSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace pm {

class ParticlePool {
public:
    // Idle effects are kept under `holder`, which the pool does not own.
    ParticlePool(std::string templateKey, Node& holder, AssetLoader& assets, FrameScheduler& scheduler,
                 Random& random);

    // Builds `count` effects ahead of need, at most `perFrame` of them in one frame.
    Task<void> PreLoad(int count, int perFrame);
    // An active effect under `parent`: an idle one when there is one, else a new one.
    ParticleSystem& Rent(Node& parent);
    // Stops the effect, clears its particles and puts it back under the holder, inactive.
    void Return(ParticleSystem& effect);
    Node& Holder() const { return _holder; }
    size_t IdleCount() const { return _idle.size(); }
    size_t CreatedCount() const { return _all.size(); }

private:
    ParticleSystem& Create();

    Lifetime _lifetime;
    std::string _templateKey;
    Node& _holder;
    AssetLoader& _assets;
    FrameScheduler& _scheduler;
    Random& _random;
    std::vector<std::unique_ptr<ParticleSystem>> _all;
    std::vector<ParticleSystem*> _idle;
};

}  // namespace pm
