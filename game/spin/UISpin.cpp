/*
 * Runs a spin from the tap to the prize show. A tap asks for the server time, then either starts
 * the wheel at once or shows a rewarded ad, whose grant comes back over the event bus and starts
 * it. The slot is chosen and credited before the wheel moves, so the turn, the card and the
 * flights are display only. _isSpin is set when a turn starts and cleared when it ends, and both
 * ways in test it. Config, bars and slot contents are rebuilt at each show, and balance texts are
 * re-read from RdmApi on money events.
 */
#include "game/spin/UISpin.h"

#include "engine/core/Log.h"
#include "engine/tween/Tweener.h"
#include "game/ads/IGameAD.h"
#include "game/board/AdapScreenHelper.h"
#include "game/board/IScreen.h"
#include "game/persist/TimeHelper.h"
#include "game/reward/IFxController.h"
#include "game/reward/IRewardAnimationCon.h"
#include "game/rewardclient/RdmApi.h"
#include "game/rewardclient/RdmBase.h"
#include "game/shell/CsEx.h"
#include "game/shell/EventTip.h"
#include "game/shell/GameConst.h"
#include "game/wallet/IWalletDb.h"

#include <cmath>

namespace pm {

using RdmNS::RdmApi;

namespace {

constexpr double kTurnSeconds = 2.0;
constexpr float kExtraTurns = 720.f + 360.f;
constexpr double kPopSeconds = 1.4;
// FillWheel indexes the slot views up to this count, which is why InternalInit rejects a template
// with any other number.
constexpr int kSlotCount = 12;

bool IsFragment(const std::string& currency) {
    return currency == GameConst::SPIN_Currency_PP || currency == GameConst::SPIN_Currency_IPHONE ||
           currency == GameConst::SPIN_Currency_AMZ || currency == GameConst::SPIN_Currency_PS5;
}

}  // namespace

UISpin::UISpin(Node& root, ServiceRegistry& registry) : BaseUI(root, registry), _bus(registry.Get<EventBus>()) {}

UISpin::~UISpin() {
    // Ending the lifetime first stops the server-time tasks from resuming on a dead screen; the
    // tweens follow because their callbacks capture this.
    _lifetime.End();
    _spinTween.Kill();
    _effectTween.Kill();
    _popTween.Kill();
    _bus.Remove(EADEvent::kEventName, EventBus::kDefaultGroup, this, &UISpin::OnAdEvent);
    _bus.Remove(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &UISpin::OnMoneyChange);
    if (_spinBtn) _spinBtn->RemoveHandler();
    if (_returnBtn) _returnBtn->RemoveHandler();
}

void UISpin::InternalInit() {
    Node& topBar = Part("TopBar");
    const Vec2 topMove = AdapScreenHelper::TopMove();
    Vec3 p = topBar.Position();
    p.x += topMove.x;
    p.y += topMove.y;
    topBar.SetPosition(p);

    _spinDb = &_registry.Get<ISpinDb>();
    // TryGet may leave this null: without a wallet the wheel never enters coupon mode. The reward
    // animation below is optional in the same way.
    _walletDb = _registry.TryGet<IWalletDb>();
    _gameAD = &_registry.Get<IGameAD>();
    _fxController = &_registry.Get<IFxController>();
    _rewardAnimation = _registry.TryGet<IRewardAnimationCon>();
    _camera = &_registry.Get<ICamera>();
    _random = &_registry.Get<Random>();

    _returnBtn = std::make_unique<SimpleButton>(Part("TopBar/Return"));
    _returnBtn->AddHandler([this] { OnReturnClick(); });
    _spinBtn = std::make_unique<SimpleButton>(Part("SpinBtn"));
    _spinBtn->AddHandler([this] { OnSpinClick(); });
    _videoMarker = Part("SpinBtn").Child(0);

    ppIconPos = &Part("TopBar/PP/Icon");
    amzIconPos = &Part("TopBar/Amazon/Icon");
    couponIconPos = &Part("TopBar/Coupon/Icon");
    _sprPP = ppIconPos->GetSprite()->Frame();
    _sprAM = amzIconPos->GetSprite()->Frame();
    _sprCoupon = couponIconPos->GetSprite()->Frame();
    _ppText = &Part("TopBar/PP/Num").AddText();
    _amText = &Part("TopBar/Amazon/Num").AddText();
    _couponText = &Part("TopBar/Coupon/Num").AddText();
    _CouponInfo = &Part("TopBar/Coupon");
    _CouponTip = &Part("CouponTip");
    _Effect = &Part("Effect");
    _prizePop = &Part("PrizePop");
    RewardPos = &Part("WheelBase/RewardPos");
    _wheel = &Part("WheelBase/Wheel");
    _fragContainer = &Part("Frags");
    _spinLight = std::make_unique<SpinLight>(Part("WheelBase/Lights"), _tweener);

    Node& items = Part("WheelBase/Wheel/Items");
    if (items.ChildCount() != kSlotCount)
        throw std::runtime_error("the spin wheel needs twelve slots, its template has " +
                                 std::to_string(items.ChildCount()));
    // The layout puts child 0 at the top and the rest clockwise in 30-degree steps, and the loop
    // below keeps that child order, so an index in _itemSpines is also the slot index in the
    // config.
    CycleLayout{}.SetCycleLayout(items);
    for (const auto& child : items.Children()) _itemSpines.push_back(std::make_unique<ItemSpin>(*child));
}

void UISpin::InternalAnimShow(const std::any& obj) {
    // A payload of another type, or none, leaves _eventSpin empty, and OnReturnClick then has no
    // return event to publish.
    const auto* record = std::any_cast<EventSpin>(&obj);
    _eventSpin = record ? std::optional<EventSpin>(*record) : std::nullopt;
    _bus.Register(EADEvent::kEventName, EventBus::kDefaultGroup, this, &UISpin::OnAdEvent);
    // Released by OnReturnClick, not by InternalAnimHide.
    _bus.Publish(EventGamePause{true});
    _bus.Register(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &UISpin::OnMoneyChange);
    _bus.Publish(EventStopFlyRewardAnim{{}, true});
    // Must run before the bars are used below, because it builds the config and _itemFrags. The
    // loop's at() throws for a currency without a bar, so the template needs as many bar nodes as
    // there are fragment currencies.
    FillWheel();
    RefreshVideoMarker().Detach();
    _wheel->SetRotation({_wheel->Rotation().x, _wheel->Rotation().y, 0});
    ShowBalances();
    for (const auto& [currency, max] : _spinConfigEx->LoadFragConfig()) {
        auto& bar = *_itemFrags.at(currency);
        bar.SetData(RdmApi::GetCash(currency), max, false);
        if (currency == GameConst::SPIN_Currency_PP || currency == GameConst::SPIN_Currency_AMZ) bar.SetAmount("10000");
    }
    _spinLight->SetState(ELightState::ENormal);
}

void UISpin::InternalAnimHide() {
    _bus.Remove(EADEvent::kEventName, EventBus::kDefaultGroup, this, &UISpin::OnAdEvent);
    _bus.Remove(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &UISpin::OnMoneyChange);
    _bus.Publish(EventStopFlyRewardAnim{{}, false});
}

void UISpin::FillWheel() {
    // The old bars go first; their destructors kill tweens that could still write to the same
    // nodes.
    _itemFrags.clear();
    _spinConfigEx = std::make_unique<SpinConfigEx>(*_spinDb, *_random);
    const auto& frags = _spinConfigEx->LoadFragConfig();
    for (size_t i = 0; i < frags.size() && i < _fragContainer->ChildCount(); ++i)
        _itemFrags[frags[i].first] = std::make_unique<ItemFragProg>(*_fragContainer->Child(i), _tweener);
    const bool couponMode = _walletDb && _walletDb->IsCanCashout();
    if (couponMode) {
        // Has to come before the slot loop, which reads the configs this call changes.
        _spinConfigEx->UpdateSpinConfigsToCoupleConfigs();
        _couponText->SetString(RdmBase::FloatText(RdmApi::GetCash(GameConst::Spin_Currency_Coupon)));
    }
    _CouponInfo->SetActive(couponMode);
    _CouponTip->SetActive(couponMode);
    for (int i = 0; i < kSlotCount; ++i) {
        const auto& config = *_spinConfigEx->GetSpinConfigByIndex(i);
        // An empty frame makes ItemSpin fall back to the template's own sprite, so only these
        // three kinds of prize need an icon here.
        SpriteFrame icon;
        if (config.Currency == GameConst::Spin_Currency_Coupon) icon = _sprCoupon;
        else if (config.EventName == GameConst::Spin_Event_PP20) icon = _sprPP;
        else if (config.EventName == GameConst::Spin_Event_Amz20) icon = _sprAM;
        _itemSpines[static_cast<size_t>(i)]->SetData(config, icon);
    }
}

Task<void> UISpin::RefreshVideoMarker() {
    co_await BindLifetime(_lifetime);
    const ServerTimeData now = co_await TimeHelper::AskServerTime();
    if (!now.IsLoadSuc) {
        _bus.Publish(EventTip().SetFailLoadTime());
        co_return;
    }
    _videoMarker->SetActive(_spinDb->IsNeedAd(now.UnixSecTimeStamp));
}

void UISpin::OnSpinClick() { SpinClicked().Detach(); }

Task<void> UISpin::SpinClicked() {
    co_await BindLifetime(_lifetime);
    if (_isSpin) co_return;
    const ServerTimeData now = co_await TimeHelper::AskServerTime();
    if (!now.IsLoadSuc) {
        _bus.Publish(EventTip().SetFailLoadTime());
        co_return;
    }
    // A second tap that waited for the same server time is the same request.
    if (_isSpin) co_return;
    if (!_spinDb->IsNeedAd(now.UnixSecTimeStamp)) {
        StartSpin();
    } else if (_gameAD->IsRewardReadyAD()) {
        // The spin does not start here: OnAdEvent starts it once the reward is granted.
        _gameAD->ShowRewardAd(GameConst::Ad_Spin, false);
    } else {
        _bus.Publish(EventTip("NO ADS"));
    }
    // Matters for the free spin only. In the ad branches IsNeedAd has just found today's number
    // stored, so the same value is written again.
    _spinDb->UpdateFreeTimeStamp(now.UnixSecTimeStamp);
}

void UISpin::OnAdEvent(const std::any& payload) {
    const auto* e = std::any_cast<EADEvent>(&payload);
    // Only a granted reward for the spin's own ad unit starts the wheel; other statuses and units,
    // and a grant during a turn, are ignored.
    if (!e || e->Status != ADStatus::GIVEN || e->ADUnitID != GameConst::Ad_Spin || _isSpin) return;
    StartSpin();
}

int UISpin::ChooseSlot(SpinConfigEx& config, const ISpinDb& spinDb) {
    // Negative when the wheel has no coupon slot; the normal draw then applies even if the
    // guarantee is due.
    const int coupon = config.GetCouponItemIndex();
    if (spinDb.IsMustRewardCoupon() && coupon >= 0) return coupon;
    return config.Spin();
}

void UISpin::RewardDb(const SpinConfigEx& config, int index, IFxController& fx, ISpinDb& spinDb) {
    const auto* slot = config.GetSpinConfigByIndex(index);
    if (!slot) return;
    Log::Info("奖励内容  index:{0}  config:{1}", index, slot->ToString());
    fx.LocalAddMoney(slot->Currency, slot->Amount);
    if (slot->Currency == GameConst::Spin_Currency_Coupon) {
        spinDb.GainCoupon();
    } else {
        spinDb.UnGainCouponCounts();
    }
}

void UISpin::StartSpin() {
    _spinLight->SetState(ELightState::ERotaing);
    _isSpin = true;
    // A negative amount makes OnMoneyChange skip the flight and only re-read the balance. It
    // happens before RewardDb, so the text does not give away the prize while the wheel still
    // turns.
    _bus.Publish(EFxPPMoneyChange{-10, GameConst::Currency_PP, {}});
    const int index = ChooseSlot(*_spinConfigEx, *_spinDb);
    _lastIndex = index;
    float a = std::fmod(_wheel->Rotation().z, 360.f);
    // fmod keeps the sign, so -990 gives -270, and adding 360 brings it to 90.
    if (a < 0) a += 360.f;
    const float b = _spinConfigEx->AngleClockwishByIndex(index);
    // Credited before the turn, so closing the screen midway does not cost the player the prize.
    RewardDb(*_spinConfigEx, index, *_fxController, *_spinDb);
    _spinTween.Kill();
    // Subtracting a brings the wheel back to a whole turn, so it stops at b plus a multiple of
    // 360. From 0 with b = 90 the target is -(0 + 1080 - 90) = -990, which is the same as 90. A
    // next spin with b = 30 starts at a = 90 and ends at -990 - 1140 = -2130, the same as 30.
    _spinTween = _tweener.RotateZ(*_wheel, _wheel->Rotation().z - (a + kExtraTurns - b), kTurnSeconds)
                     .SetEase(Ease::OutQuint)
                     .OnComplete([this, index] {
                         RewardEffect(index);
                         _isSpin = false;
                     });
}

void UISpin::RewardEffect(int index) {
    _spinLight->SetState(ELightState::EReward);
    RefreshVideoMarker().Detach();
    const auto* slot = _spinConfigEx->GetSpinConfigByIndex(index);
    if (!slot) return;
    const std::string currency = slot->Currency;
    if (IsFragment(currency)) {
        auto bar = _itemFrags.find(currency);
        if (bar != _itemFrags.end() && !_rewardAnimation) {
            bar->second->SetData(RdmApi::GetCash(currency), _spinConfigEx->GetFragMax(currency), true);
        } else if (bar != _itemFrags.end()) {
            const float max = _spinConfigEx->GetFragMax(currency);
            // The bar is looked up at each landing: the screen may have been closed, reopened or destroyed.
            auto landed = [this, alive = Root().Handle(), currency, max](int) {
                // The handle is tested before any member is touched, because after destruction
                // this dangles. max is a copy because a reopened screen has replaced its config.
                if (!alive) return;
                if (auto it = _itemFrags.find(currency); it != _itemFrags.end())
                    it->second->SetData(RdmApi::GetCash(currency), max, true);
            };
            _rewardAnimation->PlayFragAnim(WorldOf(*RewardPos), WorldOf(bar->second->Root()),
                                           static_cast<int>(slot->Amount), landed);
        }
    } else if (currency == GameConst::Currency_PP || currency == GameConst::Currency_Amazon ||
               currency == GameConst::Spin_Currency_Coupon) {
        _bus.Publish(EFxPPMoneyChange{slot->Amount, currency, WorldOf(*RewardPos)});
    }
    PlayPrizePop(index);
}

// The won slot's icon and amount pop out of the wheel's centre while sparks burst around it.
void UISpin::PlayPrizePop(int index) {
    const ItemSpin& slot = *_itemSpines[static_cast<size_t>(index)];
    Node& icon = *_prizePop->Find("Card/Icon");
    icon.GetSprite()->SetFrame(slot.Root().Find("Icon")->GetSprite()->Frame());
    const std::string& currency = slot.Config().Currency;
    std::string amount(currency == GameConst::Currency_PP || currency == GameConst::Currency_Amazon ? "$" : "+");
    amount.append(RdmBase::FloatText(slot.Config().Amount));
    _prizePop->Find("Card/Amount")->GetText()->SetString(amount);
    // The card lasts 0.35 + 1.4 + 0.3 = 2.05 s and a turn 2 s, so the next prize can arrive while
    // the last card still fades; the old callback would then hide the new card.
    _popTween.Kill();
    _prizePop->SetActive(true);
    _prizePop->SetScale({0.2f, 0.2f, 1});
    CanvasGroup& group = _prizePop->GetCanvasGroup() ? *_prizePop->GetCanvasGroup() : _prizePop->AddCanvasGroup();
    group.SetAlpha(1);
    _popTween = _tweener.CreateSequence();
    _popTween.Append(_tweener.Scale(*_prizePop, 1.f, 0.35).SetEase(Ease::OutBack))
        .AppendInterval(kPopSeconds)
        .Append(_tweener.FadeGroup(*_prizePop, 0.f, 0.3))
        .AppendCallback([this] { _prizePop->SetActive(false); });

    _effectTween.Kill();
    _Effect->SetActive(true);
    _effectTween = _tweener.CreateSequence();
    const size_t n = _Effect->ChildCount();
    for (size_t i = 0; i < n; ++i) {
        Node& spark = *_Effect->Child(i);
        const double angle = 2 * 3.14159265358979 * static_cast<double>(i) / static_cast<double>(n);
        // The last burst left the sparks out on the circle and shrunk to nothing.
        spark.SetPosition({0, 0, 0});
        spark.SetScale({1, 1, 1});
        const Vec3 to{static_cast<float>(std::cos(angle) * 330), static_cast<float>(std::sin(angle) * 330), 0};
        Tween move = _tweener.Move(spark, to, 0.6).SetEase(Ease::OutCubic);
        // The first move opens a step of the sequence and the other tweens join it, so the sparks
        // fly together and the hiding callback comes once, after 0.6 s. Eight sparks would fly 45
        // degrees apart.
        if (i == 0) _effectTween.Append(move);
        else _effectTween.Join(move);
        _effectTween.Join(_tweener.Scale(spark, 0.f, 0.6).SetEase(Ease::InQuad));
    }
    _effectTween.AppendCallback([this] { _Effect->SetActive(false); });
}

void UISpin::ShowBalances() {
    _ppText->SetString(CsEx::FormatCash(RdmApi::GetCash(GameConst::Currency_PP), true));
    _amText->SetString(CsEx::FormatCash(RdmApi::GetCash(GameConst::Currency_Amazon), false));
}

void UISpin::OnMoneyChange(const std::any& payload) {
    const auto* e = std::any_cast<EFxPPMoneyChange>(&payload);
    if (!e) return;
    // Null when the sender gave no start position, as in StartSpin; a flight then uses the
    // overload with only an end point.
    const Vec3* start = std::any_cast<Vec3>(&e->OtherInfo);
    const int num = static_cast<int>(e->Money);
    const bool fly = e->Money > 0 && _rewardAnimation;
    if (e->Currency == GameConst::Currency_PP) {
        if (fly) {
            if (start) _rewardAnimation->PlayPPAnim(*start, WorldOf(*ppIconPos), num, nullptr);
            else _rewardAnimation->PlayPPAnim(WorldOf(*ppIconPos), num, nullptr);
        }
        // The stored balance is read instead of adding the event's amount to the text, so the
        // display cannot drift from the store. It changes at once, without waiting for the flight
        // to land.
        _ppText->SetString(CsEx::FormatCash(RdmApi::GetCash(GameConst::Currency_PP), true));
    } else if (e->Currency == GameConst::Currency_Amazon) {
        if (fly) {
            if (start) _rewardAnimation->PlayAmazonAnim(*start, WorldOf(*amzIconPos), num, nullptr);
            else _rewardAnimation->PlayAmazonAnim(WorldOf(*amzIconPos), num, nullptr);
        }
        _amText->SetString(CsEx::FormatCash(RdmApi::GetCash(GameConst::Currency_Amazon), false));
    } else if (e->Currency == GameConst::Spin_Currency_Coupon) {
        if (fly) {
            if (start) _rewardAnimation->PlayCouponAnim(*start, WorldOf(*couponIconPos), num, nullptr);
            else _rewardAnimation->PlayCouponAnim(WorldOf(*couponIconPos), num, nullptr);
        }
        _couponText->SetString(RdmBase::FloatText(RdmApi::GetCash(GameConst::Spin_Currency_Coupon)));
    }
}

void UISpin::OnReturnClick() {
    // The opener's event goes out first, then the screen's own closing event and the release of
    // the pause; nothing here hides the node directly.
    if (_eventSpin && _eventSpin->ReturnInfo) _bus.Publish(_eventSpin->ReturnInfo->Name, EventBus::kDefaultGroup,
                                                           _eventSpin->ReturnInfo->Payload);
    _bus.Publish(EventSpin{false, std::nullopt});
    _bus.Publish(EventGamePause{false});
}

Vec3 UISpin::WorldOf(const Node& node) const {
    const Vec2 canvas = node.WorldPosition();
    return _camera->UIScreenToWorldPoint({canvas.x, canvas.y, 0});
}

}  // namespace pm
