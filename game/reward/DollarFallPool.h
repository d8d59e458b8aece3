#pragma once
// The pool behind the falling-dollar burst of a cash collection, kept under its own holder node.
#include "engine/particles/ParticlePool.h"

#include <memory>
#include <string>

namespace pm {

class DollarFallPool {
public:
    // Loads the effect template `path` on a later frame and makes the holder `poolName` under `parent`.
    static Task<std::unique_ptr<DollarFallPool>> CreatePool(std::string path, std::string poolName, Node& parent,
                                                            AssetLoader& assets, FrameScheduler& scheduler,
                                                            Random& random);
    DollarFallPool(std::string path, Node& holder, AssetLoader& assets, FrameScheduler& scheduler, Random& random);
    // Destroys the holder with every effect made.
    ~DollarFallPool();
    DollarFallPool(const DollarFallPool&) = delete;
    DollarFallPool& operator=(const DollarFallPool&) = delete;

    // An effect to play, under the holder.
    ParticleSystem& Rent();
    void Return(ParticleSystem& effect) { _pool.Return(effect); }
    Node* Holder() const { return _holder.Get(); }
    const ParticlePool& Pool() const { return _pool; }

private:
    NodeHandle _holder;
    ParticlePool _pool;
};

}  // namespace pm
