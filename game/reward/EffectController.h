#pragma once
// The board effects: merge bursts, the 2048 firework, the level-up fireworks over the level bar, the PayPal
// magic's spark and the falling dollars, each from a preloaded pool of particle effects.
//
// Positions are game-world positions. The merge, select and spark effects and the 2048 firework play in the
// world above the board; the level-up fireworks and the falling dollars play above the interface, at the
// canvas point that shows the given position.
#include "engine/assets/AssetLoader.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Random.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/particles/ParticlePool.h"
#include "engine/platform/SceneRoots.h"
#include "engine/tween/Tweener.h"
#include "game/board/IScreen.h"
#include "game/reward/DollarFallPool.h"
#include "game/reward/IEffect.h"
#include "game/ui/IGameUI.h"

#include <memory>
#include <optional>
#include <tuple>

namespace pm::Game::Controller::Effect {

class EffectController final : public IEffect {
public:
    using Dependencies = std::tuple<AssetLoader, ICamera, Optional<IGameUI>, SceneRoots, Tweener, FrameScheduler,
                                    Random>;

    static constexpr int kFireworkGapMs = 100;
    static constexpr int kBurstDelayMs = 30;

    // `gameUI` gives the level bar's positions; without it a level-up plays no fireworks.
    EffectController(AssetLoader& vfs, ICamera& camera, IGameUI* gameUI, SceneRoots& roots, Tweener& tweener,
                     FrameScheduler& scheduler, Random& random);
    // Destroys the pools' holders and the firework with every effect in them.
    ~EffectController() override;
    EffectController(const EffectController&) = delete;
    EffectController& operator=(const EffectController&) = delete;

    Task<void> PreLoad() override;
    void PlayLevelUpEffect() override;
    void PlayCrashEffect(Vec3 pos) override;
    void PlayMaxValueEffect(Vec3 pos) override;
    Task<void> PlayMergeEffect(Vec3 pos, Rgba color) override;
    Task<void> PlaySelectEffect(Vec3 pos, Rgba color) override;
    void PlayPPCardEffect() override;
    Task<void> PlayDollerFall(Vec3 worldPos) override;
    Task<void> PlayAmazonMagicEffect(Vec3 startPos, Vec3 endPos) override;

    // The pools, once preloaded (null before).
    ParticlePool* LevelUpEffectPool() const { return _levelUpEffectPool.get(); }
    ParticlePool* MergeEffectPool() const { return _mergeEffectPool.get(); }
    ParticlePool* SelectEffectPool() const { return _selectEffectPool.get(); }
    ParticlePool* AmFlyEffectPool() const { return _amFlyPool.get(); }
    DollarFallPool* DollerFallPool() const { return _dollarFallPool.get(); }
    ParticleSystem* Firework() const { return _fireworkParticle.get(); }

private:
    // A holder node for a pool, above the board in the world or above the panels in the interface.
    Node& Holder(const char* name, bool overInterface);
    std::unique_ptr<ParticlePool> LoadPool(const char* key, const char* holderName, bool overInterface);
    Task<void> LevelUpFireworks();
    // Rents from `pool`, plays at `at` (in the holder's units), waits the effect's duration and returns it.
    Task<void> PooledPlay(ParticlePool* pool, Vec2 at, std::optional<Rgba> color, int delayMs);
    Vec2 CanvasPoint(Vec3 worldPos) const;

    Lifetime _lifetime;
    AssetLoader& _vfs;
    ICamera& _camera;
    IGameUI* _gameUI;
    SceneRoots& _roots;
    Tweener& _tweener;
    FrameScheduler& _scheduler;
    Random& _random;
    std::vector<NodeHandle> _holders;
    std::unique_ptr<ParticlePool> _levelUpEffectPool;
    std::unique_ptr<ParticlePool> _mergeEffectPool;
    std::unique_ptr<ParticlePool> _selectEffectPool;
    std::unique_ptr<ParticlePool> _amFlyPool;
    std::unique_ptr<DollarFallPool> _dollarFallPool;
    std::unique_ptr<ParticleSystem> _fireworkParticle;
};

}  // namespace pm::Game::Controller::Effect

namespace pm {
using Game::Controller::Effect::EffectController;
}  // namespace pm
