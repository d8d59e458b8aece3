#pragma once
// The UI hub: owns the HUD and keeps it in line with the game: level bar and score, balances and coin flights,
// PayPal balls placed on the board, the flying gift, prop stock, and the word when the board has no move left.
#include "engine/assets/AssetLoader.h"
#include "engine/core/EventBus.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/tween/Sequence.h"
#include "game/ui/IGameUI.h"
#include "game/ui/UIController.h"
#include "game/ui/UIGame.h"

#include <any>
#include <memory>
#include <tuple>

namespace pm {

class ILevel;
class ITheme;
class ICamera;
class IAudio;
class IFxController;
class IRewardAnimationCon;
class IGlobal;
class IGameAD;
class INode;
class IEffect;
class ITouch;
class FrameScheduler;

class GameUIController final : public UIController<UIGame>, public IGameUI {
public:
    using Dependencies = std::tuple<ILevel, ITheme, ICamera, IAudio, AssetLoader, IFxController, IRewardAnimationCon,
                                    IGlobal, IGameAD, ServiceRegistry>;

    GameUIController(ILevel& level, ITheme& theme, ICamera& camera, IAudio& audio, AssetLoader& vfs,
                     IFxController& fx, IRewardAnimationCon& rewardAnimation, IGlobal& global, IGameAD& ad,
                     ServiceRegistry& registry);
    ~GameUIController() override;

    void Dispose() override;
    Task<void> PreLoad(bool visible) override;
    void Lock() override;
    void Unlock() override;
    void ShowPreview(int value) override;
    void HidePreview() override;
    void Reset() override;
    Vec3 GetPreLevelBallPosition() override;
    Vec3 GetLevelCenterPosition() override;
    Vec3 GetNextLevelBallPosition() override;

    void OnFlyGift(const std::any& payload);
    void OnGameStart(const std::any& payload);
    void OnReset(const std::any& payload);
    void OnGameEnd(const std::any& payload);
    void OnStopFlyRewardAnim(const std::any& payload);
    void OnGameLevelUp(const std::any& payload);
    void OnGameMultiple(const std::any& payload);
    void OnMoneyChange(const std::any& payload);
    void OnGainProgress(const std::any& payload);
    void OnFxOpen(const std::any& payload);
    void OnPropNumRefresh(const std::any& payload);
    void OnMagicPP(const std::any& payload);
    void OnGamePause(const std::any& payload);

    int CurPPNodeCount() const { return _curPPNodeCount; }
    bool IsGamePause() const { return _isGamePause; }
    // Seconds left of the gift countdown; negative while none runs.
    float FlyGiftRemaining() const { return _corFlyGift ? _giftLeft : -1.f; }
    bool GiftFlying() const { return _flygiftTween.IsActive(); }

    static constexpr const char* kNoMoveTip = "No moves left! Shuffle the board or start again";

private:
    void RefreshLevelBar(bool isInit);
    void ShowBalances();
    void ShowStock();
    void FlyGiftRestart();
    void StopGiftTimer();
    Task<void> FlyGiftTimer(std::shared_ptr<Lifetime> cycle);
    void StartGiftFlight();
    void StopGiftFlight();
    Sequence DoMoveYCurve(Node& gift, float targetX, float yL, float yH, double duration);
    Task<void> PlaceBalls(int count);
    Task<void> PopSignIfDue();
    // Once the board rests after a move, a board without a move left says so and points at the way out.
    Task<void> CheckDeadBoard();
    void PulseWayOut(bool on);

    ILevel* _level;
    ITheme* _theme;
    ICamera* _camera;
    IAudio* _audio;
    IFxController* _fx;
    IRewardAnimationCon* _rewardAnimation;
    IGlobal* _global;
    IGameAD* _gameAd;
    INode* _node;
    IEffect* _effect = nullptr;
    EventBus& _bus;
    Tweener& _tweener;
    ITouch& _touch;

    bool _isGamePause = false;
    bool _isRewardAnimStop = false;
    int _curPPNodeCount = 0;
    Sequence _flygiftTween;
    std::shared_ptr<Lifetime> _corFlyGift;
    float _giftLeft = 0;
    Sequence _wayOutPulse;
    bool _deadBoardShown = false;
    Subscription _adResults;
    Lifetime _lifetime;
};

}  // namespace pm
