/*
 * Lends out particle effects and takes them back for reuse. _all owns the effects for the pool's
 * whole life, while _idle points to those free to rent; the pointers stay valid when _all grows
 * because each effect is allocated on its own.
 */
#include "engine/particles/ParticlePool.h"

#include <algorithm>

namespace pm {

ParticlePool::ParticlePool(std::string templateKey, Node& holder, AssetLoader& assets, FrameScheduler& scheduler,
                           Random& random)
    : _templateKey(std::move(templateKey)), _holder(holder), _assets(assets), _scheduler(scheduler), _random(random) {}

ParticleSystem& ParticlePool::Create() {
    _all.push_back(ParticleSystem::Instantiate(_templateKey, _holder, _assets, _scheduler, _random));
    ParticleSystem& effect = *_all.back();
    if (Node* root = effect.Root()) root->SetActive(false);
    return effect;
}

Task<void> ParticlePool::PreLoad(int count, int perFrame) {
    co_await BindLifetime(_lifetime);
    // Zero would make the remainder below divide by zero.
    perFrame = std::max(1, perFrame);
    for (int made = 0; made < count; ++made) {
        // With count 5 and perFrame 2 it waits before the third and fifth effect.
        if (made > 0 && made % perFrame == 0) co_await NextFrame();
        _idle.push_back(&Create());
    }
}

ParticleSystem& ParticlePool::Rent(Node& parent) {
    ParticleSystem* effect = nullptr;
    while (!effect && !_idle.empty()) {
        effect = _idle.back();
        _idle.pop_back();
        if (!effect->Root()) effect = nullptr;  // its node was destroyed by someone else
    }
    if (!effect) effect = &Create();
    Node& root = *effect->Root();
    if (root.Parent() != &parent) root.SetParent(parent);
    root.SetActive(true);
    return *effect;
}

void ParticlePool::Return(ParticleSystem& effect) {
    effect.Stop();
    effect.Clear();
    if (Node* root = effect.Root()) {
        root->SetActive(false);
        if (root->Parent() != &_holder) root->SetParent(_holder);
    }
    // Returning an effect twice must not list it twice, or two renters would share it.
    if (std::find(_idle.begin(), _idle.end(), &effect) == _idle.end()) _idle.push_back(&effect);
}

}  // namespace pm
