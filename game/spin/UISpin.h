#pragma once
// The lucky spin screen: the twelve-slot wheel, the balances and coupon count, one bar per fragment currency.
// One spin a day is free, more need a rewarded video; a spin picks its slot, credits the prize, then turns the
// wheel for 2 s onto that slot and plays the prize's flight.
#include "engine/core/EventBus.h"
#include "engine/core/Task.h"
#include "game/shell/Events.h"
#include "game/spin/SpinConfigEx.h"
#include "game/spin/SpinWidgets.h"
#include "game/ui/BaseUI.h"
#include "engine/tween/Sequence.h"
#include "game/ui/SimpleButton.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pm {

class IFxController;
class IGameAD;
class ICamera;
class IRewardAnimationCon;
class IWalletDb;

class UISpin final : public BaseUI {
public:
    static constexpr const char* kUIName = "UISpin";

    UISpin(Node& root, ServiceRegistry& registry);
    ~UISpin() override;

    // The coupon guarantee's first coupon slot when it holds and the wheel has one, else a spin of the wheel.
    static int ChooseSlot(SpinConfigEx& config, const ISpinDb& spinDb);
    // Credits the slot's prize and counts it for the coupon guarantee.
    static void RewardDb(const SpinConfigEx& config, int index, IFxController& fx, ISpinDb& spinDb);

    void OnSpinClick();
    void OnReturnClick();

    bool IsSpinning() const { return _isSpin; }
    const SpinConfigEx* Config() const { return _spinConfigEx.get(); }
    // The slot the running or last spin chose; -1 before the first.
    int LastIndex() const { return _lastIndex; }
    Node& SpinButton() const { return Part("SpinBtn"); }
    Node& ReturnButton() const { return Part("TopBar/Return"); }
    Node& Wheel() const { return *_wheel; }
    bool VideoMarkerShown() const { return _videoMarker->ActiveSelf(); }
    const ItemFragProg& FragBar(const std::string& currency) const { return *_itemFrags.at(currency); }
    const ItemSpin& Slot(int index) const { return *_itemSpines.at(static_cast<size_t>(index)); }
    const SpinLight& Light() const { return *_spinLight; }

protected:
    void InternalInit() override;
    void InternalAnimShow(const std::any& obj) override;
    void InternalAnimHide() override;

private:
    void FillWheel();
    Task<void> RefreshVideoMarker();
    Task<void> SpinClicked();
    void StartSpin();
    void RewardEffect(int index);
    void PlayPrizePop(int index);
    void ShowBalances();
    void OnAdEvent(const std::any& payload);
    void OnMoneyChange(const std::any& payload);
    Vec3 WorldOf(const Node& node) const;

    EventBus& _bus;
    ISpinDb* _spinDb = nullptr;
    IWalletDb* _walletDb = nullptr;
    IGameAD* _gameAD = nullptr;
    IFxController* _fxController = nullptr;
    IRewardAnimationCon* _rewardAnimation = nullptr;
    ICamera* _camera = nullptr;
    Random* _random = nullptr;

    std::unique_ptr<SpinConfigEx> _spinConfigEx;
    std::optional<EventSpin> _eventSpin;
    bool _isSpin = false;
    int _lastIndex = -1;
    std::map<std::string, std::unique_ptr<ItemFragProg>> _itemFrags;
    std::vector<std::unique_ptr<ItemSpin>> _itemSpines;
    std::unique_ptr<SpinLight> _spinLight;
    SpriteFrame _sprCoupon, _sprPP, _sprAM;
    std::unique_ptr<SimpleButton> _spinBtn, _returnBtn;
    Node* _videoMarker = nullptr;
    Node* _wheel = nullptr;
    Node* _fragContainer = nullptr;
    Node* RewardPos = nullptr;
    Node* ppIconPos = nullptr;
    Node* amzIconPos = nullptr;
    Node* couponIconPos = nullptr;
    Node* _CouponInfo = nullptr;
    Node* _CouponTip = nullptr;
    Node* _Effect = nullptr;
    Node* _prizePop = nullptr;
    Text* _ppText = nullptr;
    Text* _amText = nullptr;
    Text* _couponText = nullptr;
    Tween _spinTween;
    Sequence _effectTween;
    Sequence _popTween;
    Lifetime _lifetime;
};

}  // namespace pm
