/*
 * Runs one round of a four-box lottery. InternalInit binds the boxes and notes their home
 * positions; each show puts them back there and builds a tween sequence that ends by setting
 * _dealt, which lets OnBoxClick accept a single tap. The tapped box's prize goes to the effects
 * controller, and a later money-change event on the bus brings the payout animation and the new
 * balance. The listener lives from show to hide, with _listening keeping registration and removal
 * in pairs. The game is paused on show and resumed by the return button.
 */
#include "game/wallet/UIRdmLottery.h"

#include "engine/core/Random.h"
#include "engine/tween/Tweener.h"
#include "game/board/AdapScreenHelper.h"
#include "game/board/IScreen.h"
#include "game/reward/IFxController.h"
#include "game/reward/IRewardAnimationCon.h"
#include "game/rewardclient/RdmApi.h"
#include "game/shell/CsEx.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"

namespace pm {

using RdmNS::RdmApi;

UIRdmLottery::UIRdmLottery(Node& root, ServiceRegistry& registry)
    : BaseUI(root, registry),
      _bus(registry.Get<EventBus>()),
      _dic{{GameConst::Currency_PP, {"FlyPP1", "FlyPP2"}}, {GameConst::Currency_Amazon, {"FlyAM1", "FlyAM2"}}} {}

// The sequence's last callback captures this, so it is killed first. The listener is still
// registered here if the panel is destroyed without being hidden.
UIRdmLottery::~UIRdmLottery() {
    _deal.Kill();
    if (_listening) _bus.Remove(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &UIRdmLottery::OnMoneyChange);
}

void UIRdmLottery::InternalInit() {
    _container = &Part("Card/Boxes");
    _container->SetSize({_container->Size().x, _container->Size().y + AdapScreenHelper::TopMove().y});
    ppIconPos = &Part("Card/BalancePP/Icon");
    amaIconPos = &Part("Card/BalanceAM/Icon");
    // Runs on across both currencies: children 0 and 1 get FlyPP1 and FlyPP2, children 2 and 3 get
    // FlyAM1 and FlyAM2.
    size_t next = 0;
    for (const char* currency : {GameConst::Currency_PP, GameConst::Currency_Amazon}) {
        // The std::string makes this a comparison of text rather than of two pointers.
        const Node& icon = currency == std::string(GameConst::Currency_PP) ? *ppIconPos : *amaIconPos;
        SpriteFrame frame = icon.GetSprite() ? icon.GetSprite()->Frame() : SpriteFrame{};
        for (const std::string& eventName : _dic[currency]) {
            Node* node = _container->Child(next++);
            if (!node) throw std::runtime_error("the lottery panel has fewer than four boxes");
            auto box = std::make_unique<ItemBox>(*node, _tweener);
            box->Init(frame, currency, eventName);
            box->OnClick([this](ItemBox& b) { OnBoxClick(b); });
            // Shares its index with _itemBoxes; the show relies on entry i being the home of box
            // i.
            _initPos.push_back(node->Position());
            _itemBoxes.push_back(std::move(box));
        }
    }
    _btnReturn = std::make_unique<SimpleButton>(Part("Card/BtnReturn"));
    _btnReturn->AddHandler([this] { OnBtnReturn(); });
}

void UIRdmLottery::InternalAnimShow(const std::any&) {
    _bus.Publish(EventStopFlyRewardAnim{{}, true});
    _bus.Publish(EventGamePause{true});
    // The panel may be shown again without a hide between, and a second registration would pay out
    // each event twice.
    if (!_listening) {
        _bus.Register(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &UIRdmLottery::OnMoneyChange);
        _listening = true;
    }
    RefreshBalance(GameConst::Currency_Amazon);
    RefreshBalance(GameConst::Currency_PP);

    // A deal left over from an earlier show would otherwise still reach its callback and open the
    // boxes to taps too soon.
    _deal.Kill();
    _dealt = false;
    _opened = false;
    // The last round left the boxes at shuffled places, so they go home before the new deal moves
    // them.
    for (size_t i = 0; i < _itemBoxes.size(); ++i) _itemBoxes[i]->Root().SetPosition(_initPos[i]);
    _deal = _tweener.CreateSequence();
    // Leaves the prizes in view for a second before the flips start.
    _deal.AppendInterval(1.0);
    for (size_t i = 0; i < _itemBoxes.size(); ++i) {
        ItemBox& box = *_itemBoxes[i];
        box.Apply(EBoxState::EResetToInit);
        box.Apply(EBoxState::EPreview);
        Tween flip = box.Apply(EBoxState::EToDefault);
        // The first flip is appended and the others join it, so the boxes turn together; the
        // gather and spread loops below use the same pattern.
        if (i == 0) {
            _deal.Append(flip);
        } else {
            _deal.Join(flip);
        }
    }
    for (size_t i = 0; i < _itemBoxes.size(); ++i) {
        Tween gather = _tweener.Move(_itemBoxes[i]->Root(), Vec3{0, 0, 0}, kMove);
        i == 0 ? _deal.Append(gather) : _deal.Join(gather);
    }
    // Only the positions are shuffled. Box 0 may land on the home of box 2, yet it keeps its own
    // currency, event name and result.
    std::vector<Vec3> shuffled = GameConst::UpsetList(_initPos, _registry.Get<Random>());
    for (size_t i = 0; i < _itemBoxes.size(); ++i) {
        Tween spread = _tweener.Move(_itemBoxes[i]->Root(), shuffled[i], kMove);
        i == 0 ? _deal.Append(spread) : _deal.Join(spread);
    }
    _deal.AppendCallback([this] { _dealt = true; });
}

void UIRdmLottery::OnBoxClick(ItemBox& box) {
    // One box a deal: the others stay shut once a prize has been taken, and none opens mid-shuffle.
    if (!_dealt || _opened) return;
    // Set before the effect is started, so a tap that arrives while it runs is already refused.
    _opened = true;
    if (auto* fx = _registry.TryGet<IFxController>()) {
        Vec2 at = box.Root().WorldPosition();
        Vec3 world = _registry.Get<ICamera>().UIScreenToWorldPoint({at.x, at.y, 0});
        fx->ShowFxEvent(box.EventName(), box.Result(), world);
    }
    box.Apply(EBoxState::EHasClick);
}

// Any currency other than PayPal gets the Amazon icon, so callers check the currency first, as
// OnMoneyChange does.
Vec3 UIRdmLottery::IconWorldPos(const std::string& currency) const {
    Vec2 at = (currency == GameConst::Currency_PP ? ppIconPos : amaIconPos)->WorldPosition();
    return _registry.Get<ICamera>().UIScreenToWorldPoint({at.x, at.y, 0});
}

void UIRdmLottery::OnMoneyChange(const std::any& payload) {
    const auto* e = std::any_cast<EFxPPMoneyChange>(&payload);
    if (!e) return;
    if (e->Currency == GameConst::Currency_PP || e->Currency == GameConst::Currency_Amazon) {
        if (auto* anim = _registry.TryGet<IRewardAnimationCon>()) {
            // Drops the fraction and adds one, so a small sum still shows a piece: 0.35 gives 1,
            // 2.7 gives 3, and 3.0 gives 4.
            int pieces = static_cast<int>(e->Money) + 1;
            Vec3 target = IconWorldPos(e->Currency);
            // The start point is optional: the cast gives null when OtherInfo holds no Vec3, and
            // the overload without a start is used.
            const auto* from = std::any_cast<Vec3>(&e->OtherInfo);
            bool paypal = e->Currency == GameConst::Currency_PP;
            if (from) {
                paypal ? anim->PlayPPAnim(*from, target, pieces, nullptr)
                       : anim->PlayAmazonAnim(*from, target, pieces, nullptr);
            } else {
                paypal ? anim->PlayPPAnim(target, pieces, nullptr) : anim->PlayAmazonAnim(target, pieces, nullptr);
            }
        }
        // Stands outside the controller check, so the label is updated even when no animation can
        // be played.
        RefreshBalance(e->Currency);
    }
    // The collect panel's closing let the game go on; it stays paused while the lottery is up.
    _bus.Publish(EventGamePause{true});
}

// Reads the total from RdmApi rather than adding up event amounts, so a repeated call does no
// harm. A missing label is skipped.
void UIRdmLottery::RefreshBalance(const std::string& currency) {
    const char* path = currency == GameConst::Currency_PP ? "Card/BalancePP/Text" : "Card/BalanceAM/Text";
    if (Node* text = Root().Find(path); text && text->GetText())
        text->GetText()->SetString(CsEx::FormatCash(RdmApi::GetCash(currency), true));
}

// Only publishes events; the deal and the listener are dealt with in InternalAnimHide.
void UIRdmLottery::OnBtnReturn() {
    _bus.Publish(EventGamePause{false});
    _bus.Publish(EventRdmLottery{false});
    _bus.Publish(EventFlyGift{EFlyGiftState::EEnterNextCycle});
}

void UIRdmLottery::InternalAnimHide() {
    // Stops a deal cut short by the hide from marking the boxes as dealt afterwards.
    _deal.Kill();
    _bus.Publish(EventStopFlyRewardAnim{{}, false});
    if (_listening) {
        _bus.Remove(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &UIRdmLottery::OnMoneyChange);
        _listening = false;
    }
}

}  // namespace pm
