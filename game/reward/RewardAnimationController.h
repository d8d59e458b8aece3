#pragma once
// Reward flights: up to ten coins spring out round a start point and fly in a curve into a balance, on an
// overlay above every panel, from a pool of coins that is never emptied during play.
#include "engine/assets/AssetLoader.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Random.h"
#include "engine/platform/SceneRoots.h"
#include "engine/tween/Tweener.h"
#include "game/board/IScreen.h"
#include "game/reward/EffCoinPrefab.h"
#include "game/reward/IRewardAnimationCon.h"
#include "game/ui/IAudio.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace pm {

class RewardAnimationController final : public IRewardAnimationCon {
public:
    using Dependencies = std::tuple<AssetLoader, IAudio, ICamera, SceneRoots, Tweener, FrameScheduler, Random>;

    // The flight kinds, in the order of each coin's sprites.
    enum class Kind { PayPal = 0, Piece = 1, Amazon = 2, Coupon = 3 };

    static constexpr const char* resPath = "UI/RewardCoin";
    static constexpr const char* kSequenceId = "RewardAnim";
    static constexpr float kScatterRadius = 80.f;

    RewardAnimationController(AssetLoader& vfs, IAudio& audio, ICamera& camera, SceneRoots& roots, Tweener& tweener,
                              FrameScheduler& scheduler, Random& random);
    // Ends the flights and destroys the overlay with every coin.
    ~RewardAnimationController() override;
    RewardAnimationController(const RewardAnimationController&) = delete;
    RewardAnimationController& operator=(const RewardAnimationController&) = delete;

    void PlayPPAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) override;
    void PlayFragAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) override;
    void PlayAmazonAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) override;
    void PlayPPAnim(Vec3 startPos, Vec3 targetWorldPos, int num, StepAction onStepComplete) override;
    void PlayFragAnim(Vec3 startPos, Vec3 targetWorldPos, int num, StepAction onStepComplete) override;
    void PlayAmazonAnim(Vec3 startPos, Vec3 targetWorldPos, int num, StepAction onStepComplete) override;
    void PlayCouponAnim(Vec3 startPos, Vec3 targetWorldPos, int num, StepAction onStepComplete) override;
    void PlayCouponAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) override;

    // The pool: the first idle coin, or a new one when every coin is flying.
    EffCoinPrefab& spwawnGm();
    void Upspawn(EffCoinPrefab& coin);
    void UnSpawnGmAll();

    Node* Overlay() const { return _coinParent.Get(); }
    const std::vector<std::unique_ptr<EffCoinPrefab>>& Coins() const { return _listCoins; }

private:
    // What one flight's landing coins report, kept by each of its coins.
    struct Flight {
        int stepCoin;
        StepAction onStepAction;
    };

    // `start` is in overlay coordinates.
    void PlayAnim(Vec2 start, Vec3 targetWorldPos, int num, Kind kind, StepAction onStepComplete);
    std::vector<Vec2> ScatterPoints(Vec2 start, int count);
    void RunCoin(EffCoinPrefab& coin, int index, Vec2 target, Vec2 scatter, std::shared_ptr<const Flight> flight);
    Vec2 ToOverlay(Vec3 worldPos) const;

    int _maxAnimCount = 10;
    AssetLoader& _vfs;
    IAudio& _audio;
    ICamera& _camera;
    Tweener& _tweener;
    FrameScheduler& _scheduler;
    Random& _random;
    NodeHandle _coinParent;
    std::vector<std::unique_ptr<EffCoinPrefab>> _listCoins;
};

}  // namespace pm
