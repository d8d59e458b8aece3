/*
 * Splits a reward into at most ten coins and sends each through a tween sequence: scatter, wait,
 * fly, burst, fade, return to the pool. The public Play methods differ only in coin kind and start
 * point and meet in PlayAnim, which works in overlay coordinates. Coins are reused when their node
 * is inactive, so activity is the pool's only mark of a free coin. Sequences hold raw pointers to
 * coins and to the controller, so they must be killed before either goes away.
 */
#include "game/reward/RewardAnimationController.h"

#include "engine/tween/Ease.h"
#include "game/reward/CanvasPoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pm {
namespace {

// Above every panel and advert.
constexpr int kOverlaySortingOrder = 10000;
constexpr double kScatterSeconds = 0.3;
constexpr double kLeaveGapSeconds = 0.05;
constexpr double kFlySeconds = 0.5;
constexpr double kFadeOutSeconds = 0.2;

}  // namespace

RewardAnimationController::RewardAnimationController(AssetLoader& vfs, IAudio& audio, ICamera& camera,
                                                     SceneRoots& roots, Tweener& tweener, FrameScheduler& scheduler,
                                                     Random& random)
    : _vfs(vfs), _audio(audio), _camera(camera), _tweener(tweener), _scheduler(scheduler), _random(random) {
    Node& overlay = roots.ui.AddChild("EffCoinPrent");
    overlay.SetSortingOrder(kOverlaySortingOrder);
    _coinParent = overlay.Handle();
    // Loaded now, so that a missing or broken coin fails at start-up rather than at the first reward.
    _vfs.TemplateData(resPath, "sprites");
}

RewardAnimationController::~RewardAnimationController() {
    // Must come first: the callbacks of running sequences use `this` and the coins that the next
    // line destroys. The coins go before the overlay because their particle systems sit on nodes
    // under it.
    _tweener.Kill(kSequenceId);
    _listCoins.clear();
    if (Node* overlay = _coinParent.Get()) overlay->Destroy();
}

void RewardAnimationController::PlayPPAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) {
    // {0, 0} is the overlay's own origin, already in overlay coordinates, so it must not go
    // through ToOverlay as a world start point does.
    PlayAnim({0, 0}, targetWorldPos, num, Kind::PayPal, std::move(onStepComplete));
}

void RewardAnimationController::PlayFragAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) {
    PlayAnim({0, 0}, targetWorldPos, num, Kind::Piece, std::move(onStepComplete));
}

void RewardAnimationController::PlayAmazonAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) {
    PlayAnim({0, 0}, targetWorldPos, num, Kind::Amazon, std::move(onStepComplete));
}

void RewardAnimationController::PlayPPAnim(Vec3 startPos, Vec3 targetWorldPos, int num, StepAction onStepComplete) {
    PlayAnim(ToOverlay(startPos), targetWorldPos, num, Kind::PayPal, std::move(onStepComplete));
}

void RewardAnimationController::PlayFragAnim(Vec3 startPos, Vec3 targetWorldPos, int num, StepAction onStepComplete) {
    PlayAnim(ToOverlay(startPos), targetWorldPos, num, Kind::Piece, std::move(onStepComplete));
}

void RewardAnimationController::PlayAmazonAnim(Vec3 startPos, Vec3 targetWorldPos, int num,
                                               StepAction onStepComplete) {
    PlayAnim(ToOverlay(startPos), targetWorldPos, num, Kind::Amazon, std::move(onStepComplete));
}

void RewardAnimationController::PlayCouponAnim(Vec3 startPos, Vec3 targetWorldPos, int num,
                                               StepAction onStepComplete) {
    PlayAnim(ToOverlay(startPos), targetWorldPos, num, Kind::Coupon, std::move(onStepComplete));
}

void RewardAnimationController::PlayCouponAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) {
    PlayAnim({0, 0}, targetWorldPos, num, Kind::Coupon, std::move(onStepComplete));
}

Vec2 RewardAnimationController::ToOverlay(Vec3 worldPos) const {
    Vec2 canvas = WorldToCanvasPoint(_camera, worldPos);
    Node* overlay = _coinParent.Get();
    // Coins are placed relative to the overlay, so the canvas point is taken back through the
    // overlay's transform. With the overlay gone, the canvas point is returned unchanged.
    return overlay ? overlay->WorldMatrix().Inverse().Apply(canvas) : canvas;
}

void RewardAnimationController::PlayAnim(Vec2 start, Vec3 targetWorldPos, int num, Kind kind,
                                         StepAction onStepComplete) {
    // Comes before the checks, so the sound plays even when no coin flies.
    _audio.PlayPPFly();
    const int count = std::clamp(num, 0, _maxAnimCount);
    // A zero or negative `num` is clamped to 0 and stops here, which also keeps the division below
    // from dividing by zero.
    if (count == 0 || !_coinParent) return;
    // Whole-number division gives the share: 25 makes ten coins reporting 2 each, 7 makes seven
    // reporting 1. The flight is shared, so the callback lives until the last of its coins lets
    // go.
    auto flight = std::make_shared<const Flight>(Flight{num / count, std::move(onStepComplete)});
    // Worked out once per flight; coins do not follow a balance that moves after this.
    const Vec2 target = ToOverlay(targetWorldPos);
    std::vector<Vec2> points = ScatterPoints(start, count);
    for (int i = 0; i < count; ++i) {
        EffCoinPrefab& coin = spwawnGm();
        coin.SetSprite(static_cast<int>(kind));
        coin.GetNode()->SetPosition({start.x, start.y, 0});
        RunCoin(coin, i, target, points[static_cast<size_t>(i)], flight);
    }
}

// Distinct points spread evenly over the disc round `start`, those low and left first, so that the coins
// nearest the bottom-left corner leave first.
std::vector<Vec2> RewardAnimationController::ScatterPoints(Vec2 start, int count) {
    std::vector<Vec2> points;
    while (static_cast<int>(points.size()) < count) {
        // The square root keeps the spread even over the area. A draw of 0.25 gives radius 40,
        // half of 80, and the disc inside it is a quarter of the whole; without the root, points
        // would crowd the centre.
        float r = kScatterRadius * std::sqrt(_random.Value());
        float a = _random.Range(0.f, 2 * std::numbers::pi_v<float>);
        Vec2 p{start.x + r * std::cos(a), start.y + r * std::sin(a)};
        // A repeated point is dropped and drawn again, so the loop may run more than `count`
        // times.
        if (std::find(points.begin(), points.end(), p) == points.end()) points.push_back(p);
    }
    // A point right of and above another goes after it; ordering by x + y keeps every such pair in order
    // and, unlike that pairwise rule alone, is a strict weak order that sorting can rely on.
    std::stable_sort(points.begin(), points.end(), [](Vec2 a, Vec2 b) { return a.x + a.y < b.x + b.y; });
    return points;
}

void RewardAnimationController::RunCoin(EffCoinPrefab& coin, int index, Vec2 target, Vec2 scatter,
                                        std::shared_ptr<const Flight> flight) {
    Node& node = *coin.GetNode();
    Node& icon = *coin.Icon();
    // A reused coin may have been cut off at any opacity, so the fade-in needs a fixed start.
    icon.GetSprite()->SetAlpha(0);
    NodeHandle handle = node.Handle();
    // The raw pointer stays good because coins leave _listCoins only in the destructor, after the
    // sequences are killed.
    EffCoinPrefab* prefab = &coin;

    Sequence seq = _tweener.CreateSequence();
    seq.Append(_tweener.FadeGraphic(icon, 1, kScatterSeconds).SetEase(Ease::Linear));
    seq.Join(_tweener.Move(node, {scatter.x, scatter.y, 0}, kScatterSeconds).SetEase(Ease::Linear));
    // The gap grows with the index: coin 0 waits 0 s and lands at 0.3 + 0.5 = 0.8 s, while coin 9
    // waits 0.45 s and lands at 1.25 s.
    seq.AppendInterval(index * kLeaveGapSeconds);
    seq.AppendCallback([prefab] { prefab->SetTranEmission(false); });
    // x moves evenly while y follows InCirc of the same progress: the coin drifts sideways, then rises late.
    seq.Append(_tweener
                   .To([] { return 0.f; },
                       [handle, scatter, target](float t) {
                           // At t = 0.6 the coin has covered 60% of the way in x but only 1 -
                           // sqrt(1 - 0.36) = 20% in y.
                           if (Node* n = handle.Get())
                               n->SetPosition({Lerp(scatter.x, target.x, t),
                                               scatter.y + (target.y - scatter.y) * EasedValue(Ease::InCirc, t), 0});
                       },
                       1.f, kFlySeconds)
                   .SetEase(Ease::Linear));
    seq.AppendCallback([prefab, flight] {
        prefab->SetTranEmission(true);
        prefab->PlayBoom();
        if (flight->onStepAction) flight->onStepAction(flight->stepCoin);
    });
    seq.Append(_tweener.FadeGraphic(icon, 0, kFadeOutSeconds).SetEase(Ease::Linear));
    // Keeps the coin active while the burst lives out; Upspawn clears the burst and would cut it
    // short.
    seq.AppendInterval(coin.GetBoomDuration());
    seq.AppendCallback([this, prefab] { Upspawn(*prefab); });
    // Two ways to kill are needed: the destructor ends all flights by this id, UnSpawnGmAll ends a
    // single coin's by its node.
    seq.SetId(kSequenceId);
    seq.SetTarget(node);
}

EffCoinPrefab& RewardAnimationController::spwawnGm() {
    for (auto& coin : _listCoins) {
        Node* node = coin->GetNode();
        if (node && !node->ActiveSelf()) {
            // Marked as taken before it is returned, so the next coin of the same flight cannot be
            // this one.
            node->SetActive(true);
            return *coin;
        }
    }
    // The overlay must still exist here; PlayAnim checks that before its loop. Coins are held by
    // pointer, so references given out earlier survive the vector's growth.
    _listCoins.push_back(std::make_unique<EffCoinPrefab>(resPath, *_coinParent.Get(), _vfs, _scheduler, _random));
    return *_listCoins.back();
}

void RewardAnimationController::Upspawn(EffCoinPrefab& coin) {
    // Clears both particle systems so nothing old shows on reuse. A running sequence is not ended
    // here; whoever takes back a flying coin must kill it first, as UnSpawnGmAll does.
    coin.Stop(true);
    if (Node* node = coin.GetNode()) node->SetActive(false);
}

void RewardAnimationController::UnSpawnGmAll() {
    for (auto& coin : _listCoins) {
        // A coin cut off in flight must not go on flying once it is taken again.
        if (Node* node = coin->GetNode()) _tweener.Kill(*node);
        Upspawn(*coin);
    }
}

}  // namespace pm
