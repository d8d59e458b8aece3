/*
 * Runs the phone-prize screen: it builds four groups over one shared service bundle, forwards show
 * and hide to them, and keeps the two counters in the top bar current. InternalInit must come
 * before showing, because it creates the groups and the texts. While the screen is shown, money
 * events reach OnMoneyChange, which may play a flying reward and then redraws the counters.
 */
#include "game/prize/RdmIphoneMainUI.h"

#include "engine/tween/Tweener.h"
#include "game/ads/IGameAD.h"
#include "game/board/AdapScreenHelper.h"
#include "game/board/IScreen.h"
#include "game/level/ILevel.h"
#include "game/prize/IphoneDb.h"
#include "game/reward/IFxController.h"
#include "game/reward/IRewardAnimationCon.h"
#include "game/rewardclient/RdmApi.h"
#include "game/shell/CsEx.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"

namespace pm {

using RdmNS::RdmApi;

RdmIphoneMainUI::RdmIphoneMainUI(Node& root, ServiceRegistry& registry)
    : BaseUI(root, registry), _bus(registry.Get<EventBus>()) {}

// The bus registration holds this object's address, so it is removed here too, in case the screen
// is destroyed while still shown. The return button is null if InternalInit never ran.
RdmIphoneMainUI::~RdmIphoneMainUI() {
    _bus.Remove(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &RdmIphoneMainUI::OnMoneyChange);
    if (_returnBtn) _returnBtn->RemoveHandler();
}

void RdmIphoneMainUI::InternalInit() {
    // The top bar moves down by the screen fit's offset, and the sections below it with it.
    const Vec2 topMove = AdapScreenHelper::TopMove();
    // The offset is added to the current position, so running this twice would move both parts
    // twice.
    for (const char* part : {"TopBar", "Content"}) {
        Node& n = Part(part);
        Vec3 p = n.Position();
        p.x += topMove.x;
        p.y += topMove.y;
        n.SetPosition(p);
    }
    // Filled before the groups are made, since each constructor receives the bundle.
    _services.emplace(IphoneServices{_bus, _registry.Get<IphoneDb>(), _registry.Get<IFxController>(),
                                     _registry.Get<IGameAD>(), _registry.Get<ILevel>(), _tweener,
                                     _registry.Get<Random>(), _registry.Get<AssetLoader>(), _registry.Get<ICamera>()});
    // May stay null; OnMoneyChange then skips the flight and only updates the counters.
    _rewardAnimation = _registry.TryGet<IRewardAnimationCon>();
    _returnBtn = std::make_unique<SimpleButton>(Part("TopBar/Return"));
    _returnBtn->AddHandler([this] { OnReturnClick(); });
    _ppIcon = &Part("TopBar/PP/Icon");
    _pieceIcon = &Part("TopBar/Pieces/Icon");
    _ppText = &Part("TopBar/PP/Num").AddText();
    _piecesText = &Part("TopBar/Pieces/Num").AddText();
    _prize = std::make_unique<IphoneGroup_Prize>(Part("Content/Prize"), *_services);
    _signin = std::make_unique<IphoneGroup_Signin>(Part("Content/Signin"), *_services);
    _lucky = std::make_unique<IphoneGroup_Lucky>(Part("Content/Lucky"), *_services);
    _puzzle = std::make_unique<IphoneGroup_Puzzle>(Part("Content/Puzzle"), *_services);
    _prize->Init();
    _signin->Init();
    _lucky->Init();
    _puzzle->Init();
}

void RdmIphoneMainUI::InternalAnimShow(const std::any&) {
    _bus.Register(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &RdmIphoneMainUI::OnMoneyChange);
    _bus.Publish(EventStopFlyRewardAnim{{}, true});
    _bus.Publish(EventGamePause{true});
    ShowCounters();
    _lucky->OnShow();
    _puzzle->OnShow();
    _signin->OnShow();
    _prize->OnShow();
}

void RdmIphoneMainUI::InternalAnimHide() {
    _bus.Publish(EventStopFlyRewardAnim{{}, false});
    _bus.Remove(EFxPPMoneyChange::kEventName, EventBus::kDefaultGroup, this, &RdmIphoneMainUI::OnMoneyChange);
    _prize->OnHide();
    _signin->OnHide();
    _lucky->OnHide();
    _puzzle->OnHide();
}

// The pause begun in InternalAnimShow is lifted here; InternalAnimHide doesn't publish its end.
void RdmIphoneMainUI::OnReturnClick() {
    _bus.Publish(EventIphoneMain{false});
    _bus.Publish(EventGamePause{false});
}

void RdmIphoneMainUI::ShowCounters() {
    _ppText->SetString(CsEx::FormatCash(RdmApi::GetCash(GameConst::Currency_PP), true));
    _piecesText->SetString(CsEx::FormatNumber(RdmApi::GetCash(GameConst::Currency_iPhone12), 0));
}

void RdmIphoneMainUI::OnMoneyChange(const std::any& payload) {
    const auto* e = std::any_cast<EFxPPMoneyChange>(&payload);
    if (!e) return;
    const bool pp = e->Currency == GameConst::Currency_PP;
    // Only the two currencies shown in the top bar matter; others leave the screen untouched.
    if (!pp && e->Currency != GameConst::Currency_iPhone12) return;
    if (e->Money > 0 && _rewardAnimation) {
        // The cast drops the fraction and one is added, so a gain of 0.4 still gives one coin and
        // 2.5 gives three.
        const int coins = static_cast<int>(e->Money) + 1;
        const Vec3 target = WorldOf(pp ? *_ppIcon : *_pieceIcon);
        // A Vec3 in OtherInfo is the flight's starting point; with any other content the overload
        // without a start is used.
        if (const auto* start = std::any_cast<Vec3>(&e->OtherInfo)) {
            if (pp) _rewardAnimation->PlayPPAnim(*start, target, coins, nullptr);
            else _rewardAnimation->PlayFragAnim(*start, target, coins, nullptr);
        } else {
            if (pp) _rewardAnimation->PlayPPAnim(target, coins, nullptr);
            else _rewardAnimation->PlayFragAnim(target, coins, nullptr);
        }
    }
    // Runs for losses as well, and reads the balances again from RdmApi rather than adding up
    // event amounts.
    ShowCounters();
}

// The node's canvas position goes through the UI camera conversion because the flight's target is
// given in world space.
Vec3 RdmIphoneMainUI::WorldOf(const Node& node) const {
    const Vec2 canvas = node.WorldPosition();
    return _registry.Get<ICamera>().UIScreenToWorldPoint({canvas.x, canvas.y, 0});
}

}  // namespace pm
