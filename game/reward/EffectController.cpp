/*
 * Plays short particle effects at board or interface positions, borrowing them from pools that
 * PreLoad fills. A pooled play rents an effect, places it, starts it, waits and returns it; the
 * 2048 firework is instead a single shared instance. Until PreLoad has assigned a pool, the plays
 * that need it end without showing anything. The coroutines here bind themselves to one lifetime,
 * which the destructor ends before it takes the pools apart.
 */
#include "game/reward/EffectController.h"

#include "engine/core/Log.h"
#include "game/reward/CanvasPoint.h"

#include <cmath>

namespace pm::Game::Controller::Effect {
namespace {

// World effects draw above the tiles; interface effects above the HUD and panels, below the reward coins.
constexpr int kWorldSortingOrder = 100;
// Keep this below the coin overlay's order of 10000 in RewardAnimationController.cpp, or fireworks
// and dollars would cover the flying coins.
constexpr int kInterfaceSortingOrder = 9500;
constexpr double kSparkFlySeconds = 1.0;

// Rounds to the nearest millisecond instead of cutting off: 0.4996 s becomes 500, not 499.
int Milliseconds(float seconds) { return static_cast<int>(std::lround(seconds * 1000.f)); }

}  // namespace

EffectController::EffectController(AssetLoader& vfs, ICamera& camera, IGameUI& gameUI, SceneRoots& roots,
                                   Tweener& tweener, FrameScheduler& scheduler, Random& random)
    : _vfs(vfs),
      _camera(camera),
      _gameUI(gameUI),
      _roots(roots),
      _tweener(tweener),
      _scheduler(scheduler),
      _random(random) {}

EffectController::~EffectController() {
    // Ended first, because waiting plays still hold references to effects that the pools own. The
    // pools and the firework go next, and the holder nodes they sit under last.
    _lifetime.End();
    _levelUpEffectPool.reset();
    _mergeEffectPool.reset();
    _selectEffectPool.reset();
    _amFlyPool.reset();
    _dollarFallPool.reset();
    _fireworkParticle.reset();
    for (NodeHandle& h : _holders)
        if (Node* holder = h.Get()) holder->Destroy();
}

Node& EffectController::Holder(const char* name, bool overInterface) {
    Node& holder = (overInterface ? _roots.ui : _roots.world).AddChild(name);
    holder.SetSortingOrder(overInterface ? kInterfaceSortingOrder : kWorldSortingOrder);
    _holders.push_back(holder.Handle());
    return holder;
}

std::unique_ptr<ParticlePool> EffectController::LoadPool(const char* key, const char* holderName,
                                                          bool overInterface) {
    // Looked up before the holder is made, so a lookup that throws leaves no node and no entry in
    // _holders behind.
    _vfs.TemplateData(key, "particles");
    return std::make_unique<ParticlePool>(key, Holder(holderName, overInterface), _vfs, _scheduler, _random);
}

Task<void> EffectController::PreLoad() {
    co_await BindLifetime(_lifetime);
    co_await NextFrame();
    _levelUpEffectPool = LoadPool("Effect/LevelUpEffect", "[LevelUpEffect]", true);
    _mergeEffectPool = LoadPool("Effect/MergeEffect", "[MergeEffect]", false);
    _amFlyPool = LoadPool("Effect/AMFlyEffect", "[AmFlyEffectPool]", false);
    _selectEffectPool = LoadPool("Effect/SelectEffect", "[SelectEffect]", false);
    _dollarFallPool =
        co_await DollarFallPool::CreatePool("Effect/DollerFall", "[DollerFall]", _roots.ui, _vfs, _scheduler, _random);
    // This pool gets its holder from CreatePool and not from Holder(), so its sorting order has to
    // be set here.
    _dollarFallPool->Holder()->SetSortingOrder(kInterfaceSortingOrder);
    co_await NextFrame();
    Node& fireworkHolder = Holder("[MaxValueEffect]", false);
    _fireworkParticle = ParticleSystem::Instantiate("Effect/MaxValueEffect", fireworkHolder, _vfs, _scheduler, _random);
    co_await WhenAll(_levelUpEffectPool->PreLoad(3, 1), _mergeEffectPool->PreLoad(3, 1),
                     _selectEffectPool->PreLoad(10, 1), _amFlyPool->PreLoad(2, 1));
}

void EffectController::PlayLevelUpEffect() { LevelUpFireworks().Detach(); }

void EffectController::PlayPPCardEffect() { LevelUpFireworks().Detach(); }

void EffectController::PlayCrashEffect(Vec3) {}

void EffectController::PlayMaxValueEffect(Vec3 pos) {
    // Covers both a call before PreLoad has got this far and a root node that is already gone.
    if (!_fireworkParticle || !_fireworkParticle->Root()) return;
    _fireworkParticle->Root()->SetPosition(pos);
    // There is one instance for all calls, so a second firework cuts off the first and starts
    // afresh at the new place.
    _fireworkParticle->Clear();
    _fireworkParticle->Play();
}

Task<void> EffectController::PlayMergeEffect(Vec3 pos, Rgba color) {
    // The pool pointer is read at the call, not after the delay: a call made before preloading
    // stays without effect even if the pool appears meanwhile.
    return PooledPlay(_mergeEffectPool.get(), pos.XY(), color, kBurstDelayMs);
}

Task<void> EffectController::PlaySelectEffect(Vec3 pos, Rgba color) {
    return PooledPlay(_selectEffectPool.get(), pos.XY(), color, kBurstDelayMs);
}

Task<void> EffectController::PlayDollerFall(Vec3 worldPos) {
    co_await BindLifetime(_lifetime);
    if (!_dollarFallPool || !_dollarFallPool->Holder()) co_return;
    ParticleSystem& effect = _dollarFallPool->Rent();
    Vec2 at = CanvasPoint(worldPos);
    effect.Root()->SetPosition({at.x, at.y, 0});
    effect.Play();
    // The effect stays rented for its whole duration; returning it earlier would let another call
    // take it while it still plays.
    co_await Delay(Milliseconds(effect.Duration()));
    _dollarFallPool->Return(effect);
}

Task<void> EffectController::PlayAmazonMagicEffect(Vec3 startPos, Vec3 endPos) {
    co_await BindLifetime(_lifetime);
    if (!_amFlyPool) co_return;
    ParticleSystem& spark = _amFlyPool->Rent(_amFlyPool->Holder());
    Node& root = *spark.Root();
    root.SetPosition({startPos.x, startPos.y, 0});
    spark.Play();
    // The wait here is for the move, not for the particle duration, so the spark goes back to the
    // pool when the flight ends.
    co_await _tweener.Move(root, {endPos.x, endPos.y, 0}, kSparkFlySeconds).AsTask();
    _amFlyPool->Return(spark);
}

Task<void> EffectController::LevelUpFireworks() {
    co_await BindLifetime(_lifetime);
    if (!_levelUpEffectPool) co_return;
    // Each burst is detached, so the three overlap: they start at about 0, 100 and 200 ms. Each
    // position is read just before its own burst and so follows a level bar that has moved.
    PooledPlay(_levelUpEffectPool.get(), CanvasPoint(_gameUI.GetPreLevelBallPosition()), std::nullopt, 0).Detach();
    co_await Delay(kFireworkGapMs);
    PooledPlay(_levelUpEffectPool.get(), CanvasPoint(_gameUI.GetLevelCenterPosition()), std::nullopt, 0).Detach();
    co_await Delay(kFireworkGapMs);
    PooledPlay(_levelUpEffectPool.get(), CanvasPoint(_gameUI.GetNextLevelBallPosition()), std::nullopt, 0).Detach();
}

Task<void> EffectController::PooledPlay(ParticlePool* pool, Vec2 at, std::optional<Rgba> color, int delayMs) {
    co_await BindLifetime(_lifetime);
    if (!pool) co_return;
    // The delay comes before renting, so no effect is held idle. With a 30 ms delay and a 1.2 s
    // effect, the task ends after about 1230 ms.
    if (delayMs > 0) co_await Delay(delayMs);
    ParticleSystem& effect = pool->Rent(pool->Holder());
    effect.Root()->SetPosition({at.x, at.y, 0});
    if (color) effect.SetColor(*color);
    effect.Play();
    co_await Delay(Milliseconds(effect.Duration()));
    pool->Return(effect);
}

// Needed for effects under the interface root; those under the world root take the world x and y
// as they are.
Vec2 EffectController::CanvasPoint(Vec3 worldPos) const { return WorldToCanvasPoint(_camera, worldPos); }

}  // namespace pm::Game::Controller::Effect
