/*
 * Shows one cash reward, pauses the game while it is up and pays out through Collect. The show
 * picks the free or the ad layout from the reward's pick condition. A free click collects at once;
 * an ad click only starts the video, and the payout waits for the bus event that reports the
 * reward as given. Collecting and declining both end in Close, which asks the controller over the
 * bus to hide the panel, and the hide hook ends the pause.
 */
#include "game/wallet/UIRdmCollect.h"

#include "engine/tween/Tweener.h"
#include "game/ads/IGameAD.h"
#include "game/reward/IEffect.h"
#include "game/rewardclient/RdmApi.h"
#include "game/shell/CsEx.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"
#include "game/ui/IAudio.h"

namespace pm {

using RdmNS::RdmApi;

UIRdmCollect::UIRdmCollect(Node& root, ServiceRegistry& registry)
    : BaseUI(root, registry), _bus(registry.Get<EventBus>()), _rate(registry.Get<Preferences>()) {
    // The decline button starts shrunk away; the first ad-state show grows it in.
    Part("Card/BtnDecline").SetScale({0, 0, 1});
}

UIRdmCollect::~UIRdmCollect() {
    _declineSequence.Kill();
    // The handler is registered in InternalInit, so a panel that was never initialised has nothing
    // to take off the bus.
    if (IsInit()) _bus.Remove(EADEvent::kEventName, EventBus::kDefaultGroup, this, &UIRdmCollect::OnAdEvent);
}

void UIRdmCollect::InternalInit() {
    _ad = _registry.TryGet<IGameAD>();
    _audio = _registry.TryGet<IAudio>();
    _effect = _registry.TryGet<IEffect>();
    _bus.Register(EADEvent::kEventName, EventBus::kDefaultGroup, this, &UIRdmCollect::OnAdEvent);
    _adState = &Part("Card/AdState");
    _freeState = &Part("Card/FreeState");
    _tip = Part("Card/CashoutTip").GetText();
    _btnAd = std::make_unique<SimpleButton>(Part("Card/AdState/BtnAd"));
    _btnFree = std::make_unique<SimpleButton>(Part("Card/FreeState/BtnFree"));
    _decline = std::make_unique<SimpleButton>(Part("Card/BtnDecline"));
    _btnAd->AddHandler([this] { OnBtnAd(); });
    _btnFree->AddHandler([this] { OnBtnFree(); });
    _decline->AddHandler([this] { OnBtnDecline(); });
}

void UIRdmCollect::InternalAnimShow(const std::any& obj) {
    // An empty argument, or one of another type, keeps the reward of the last show; if there was
    // none, the panel neither fills nor pauses the game.
    if (const auto* data = std::any_cast<UIRdmCollectData>(&obj)) _data = *data;
    if (!_data) return;
    if (_effect) _effect->PlayPPCardEffect();
    _bus.Publish(EventGamePause{true});
    if (_audio) _audio->PlayUIClick();

    const CanShowResult& result = _data->Result;
    bool paypal = result.currency == GameConst::Currency_PP;
    bool amazon = result.currency == GameConst::Currency_Amazon;
    // The logos are set in both layouts, whichever is shown. A currency that is neither of the two
    // hides both.
    for (Node* state : {_adState, _freeState}) {
        state->Find("LogoPP")->SetActive(paypal);
        state->Find("LogoAM")->SetActive(amazon);
    }
    auto first = RdmApi::GetRdmItemByIndex(result.currency, 0);
    if (_tip) _tip->SetString("Win $" + CsEx::DefaultNumber(first ? first->value : 0.f) + " to Cash out");

    std::string amount = CsEx::FormatCash(result.value, true);
    if (result.pickCondition == PickCondition::direct) {
        _freeState->Find("Amount")->GetText()->SetString(amount);
        _freeState->SetActive(true);
        _adState->SetActive(false);
        _decline->Root().SetActive(false);
    } else {
        _adState->Find("Amount")->GetText()->SetString(amount);
        _adState->SetActive(true);
        _freeState->SetActive(false);
        _decline->Root().SetActive(true);
        StartDeclineDelay();
    }
    if (_audio) _audio->PlayLevelBar();
}

// Brings the decline button in late: locked and transparent for 2.0, then grown and faded in
// together over 0.3, so it can be clicked from 2.3 on. The scale is not reset here, so once the
// button has grown in, later shows only fade it.
void UIRdmCollect::StartDeclineDelay() {
    // The sequence of an earlier show would otherwise unlock the button before the new delay is
    // over.
    _declineSequence.Kill();
    Node& decline = _decline->Root();
    CanvasGroup& group = decline.GetCanvasGroup() ? *decline.GetCanvasGroup() : decline.AddCanvasGroup();
    group.SetAlpha(0);
    _decline->Lock();
    _declineSequence = _tweener.CreateSequence();
    _declineSequence.AppendInterval(kDeclineDelay)
        .Append(_tweener.Scale(decline, 1.f, kDeclineGrow))
        .Join(_tweener.FadeGroup(decline, 1.f, kDeclineGrow))
        .AppendCallback([this] { _decline->Unlock(); });
}

void UIRdmCollect::OnBtnAd() {
    if (_audio) _audio->PlayUIClick();
    if (!_data) return;
    if (_data->Result.pickCondition == PickCondition::direct) {
        OnBtnFree();
        return;
    }
    if (_data->Result.pickCondition != PickCondition::ad) return;
    if (_ad && _ad->IsRewardReadyAD()) {
        // Nothing is paid here. OnAdEvent compares the same event name with the ADUnitID of the
        // answer to match it to this reward.
        _ad->ShowRewardAd(_data->EventName, false);
    } else {
        _bus.Publish(EventTip("NO ADS"));
    }
}

void UIRdmCollect::OnAdEvent(const std::any& payload) {
    const auto* e = std::any_cast<EADEvent>(&payload);
    // A reward given while the panel is not active pays nothing.
    if (!e || !_data || !Root().ActiveSelf()) return;
    if (e->ADUnitID == _data->EventName && e->Status == ADStatus::GIVEN) Collect();
}

void UIRdmCollect::OnBtnFree() {
    if (_audio) _audio->PlayUIClick();
    Collect();
}

void UIRdmCollect::OnBtnDecline() {
    if (_audio) _audio->PlayUIClick();
    if (_ad && _ad->IsInterstitialReady(GameConst::AdPlace_Inst)) _ad->ShowInterstitialAD(GameConst::AdPlace_Inst);
    Close();
}

void UIRdmCollect::Collect() {
    if (!_data) return;
    // The copy keeps value and currency right for the last message, even if a handler of the close
    // message replaces _data.
    CanShowResult result = _data->Result;
    // The panel sits over the middle of the screen, where the world's origin is.
    if (_effect) _effect->PlayDollerFall(Vec3{0, 0, 0}).Detach();
    RdmApi::CollectCash(result);
    Close();
    _bus.Publish(EFxPPMoneyChange{result.value, result.currency, {}});
}

void UIRdmCollect::Close() {
    // Runs for a declined reward too, so a closing counts as one chance either way.
    _rate.CountAndCheckShow();
    _bus.Publish(EventRdmCollect{false, std::nullopt});
}

void UIRdmCollect::InternalAnimHide() { _bus.Publish(EventGamePause{false}); }

}  // namespace pm
