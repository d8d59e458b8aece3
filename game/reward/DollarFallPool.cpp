/*
 * Creates a particle pool under a holder node of its own, lends effects from it and removes the
 * holder at the end.
 */
#include "game/reward/DollarFallPool.h"

namespace pm {

// The strings are taken by value to survive the wait; the referenced objects must outlive it.
Task<std::unique_ptr<DollarFallPool>> DollarFallPool::CreatePool(std::string path, std::string poolName,
                                                                 Node& parent, AssetLoader& assets,
                                                                 FrameScheduler& scheduler, Random& random) {
    co_await NextFrame();
    assets.TemplateData(path, "particles");  // reads the template now, so that a broken one fails here
    // Added after the template is read, so a failed read leaves no empty holder.
    Node& holder = parent.AddChild(std::move(poolName));
    co_return std::make_unique<DollarFallPool>(std::move(path), holder, assets, scheduler, random);
}

DollarFallPool::DollarFallPool(std::string path, Node& holder, AssetLoader& assets, FrameScheduler& scheduler,
                               Random& random)
    : _holder(holder.Handle()), _pool(std::move(path), holder, assets, scheduler, random) {}

DollarFallPool::~DollarFallPool() {
    // The handle is tested because the holder may already be gone, for instance with its parent.
    if (Node* holder = _holder.Get()) holder->Destroy();
}

ParticleSystem& DollarFallPool::Rent() { return _pool.Rent(*_holder.Get()); }

}  // namespace pm
