/*
 * Wires the controllers into the service registry, loads the game in stages and turns prop
 * requests into effects on the board. Construction binds the interfaces and subscribes the
 * handlers; Start then requests the controllers and launches LoadAsync, which publishes GameStart
 * once the board and the main panels are ready. A prop event goes through RequestProp, which uses
 * stock or shows an advert, and the prop takes effect only when an EADEvent with status GIVEN
 * reaches OnAdHandler. The place name carried by that event links the request to its effect.
 */
#include "game/shell/GameManager.h"

#include "engine/core/Log.h"
#include "game/ads/GameADController.h"
#include "game/board/AdapScreenHelper.h"
#include "game/board/CameraController.h"
#include "game/board/IStage.h"
#include "game/board/LineController.h"
#include "game/board/NodeController.h"
#include "game/board/ResolutionController.h"
#include "game/board/StageController.h"
#include "game/board/TouchController.h"
#include "game/level/LevelController.h"
#include "game/moves/CommandController.h"
#include "game/moves/PropCrash.h"
#include "game/moves/PropDouble.h"
#include "game/moves/PropFilter.h"
#include "game/moves/PropShuffle.h"
#include "game/moves/StageConnect.h"
#include "game/moves/StageFall.h"
#include "game/moves/StageHit.h"
#include "game/moves/StageMerge.h"
#include "game/moves/StagePost.h"
#include "game/moves/StageTouch.h"
#include "game/persist/GlobalController.h"
#include "game/persist/TimeHelper.h"
#include "game/prize/IphoneDbController.h"
#include "game/reward/EffectController.h"
#include "game/reward/FxController.h"
#include "game/reward/RewardAnimationController.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/spin/SpinDbController.h"
#include "game/ui/AudioController.h"
#include "game/ui/GameUIController.h"
#include "game/ui/LoadUIController.h"
#include "game/ui/NoviceUIController.h"
#include "game/ui/ResetUIController.h"
#include "game/ui/SettingUIController.h"
#include "game/ui/TipUIController.h"
#include "game/ui/ThemeController.h"
#include "game/wallet/RdmUIController.h"
#include "game/wallet/WalletDbController.h"

#include <cstdio>

namespace pm {

namespace {

using Handler = void (GameManager::*)(const std::any&);

// The game-wide handlers, registered in this order and removed by the same name, group and handler.
struct Subscription {
    const char* event;
    Handler handler;
};
// The constructor and the destructor both walk this table, so a row added here is registered and
// also removed again.
constexpr Subscription kSubscriptions[] = {
    {EventNames::U2GDoubleProp, &GameManager::OnDoublePropHandler},
    {EventNames::U2GFilterProp, &GameManager::OnFilterPropHandler},
    {EventNames::U2GMultipleProp, &GameManager::OnMultiplePropHandler},
    {EventNames::U2GShuffleProp, &GameManager::OnShufflePropHandler},
    {EventNames::U2GCrashProp, &GameManager::OnCrashPropHandler},
    {EventNames::U2GReset, &GameManager::OnResetHandler},
    {EADEvent::kEventName, &GameManager::OnAdHandler},
};

}  // namespace

GameManager::GameManager(ServiceRegistry& registry, EventBus& bus, Vibration& vibration)
    : _registry(registry), _bus(bus), _vibration(vibration) {
    // Binding comes before subscribing, because the handlers look their controllers up in the
    // registry and an event could arrive as soon as they are registered.
    BindTable();
    for (const auto& s : kSubscriptions) _bus.Register(s.event, EventBus::kDefaultGroup, this, s.handler);
}

GameManager::~GameManager() {
    // Ended first, as LoadAsync is bound to this lifetime and may still be suspended halfway, with
    // members of this object in use. The registry is still there at this point: Boot resets the
    // manager before it closes the registry.
    _lifetime.End();
    for (const auto& s : kSubscriptions) _bus.Remove(s.event, EventBus::kDefaultGroup, this, s.handler);
}

// The binding table in its order; rows whose controllers do not exist yet are absent, and their
// callers find the interface unbound and skip the call.
void GameManager::BindTable() {
    _registry.Bind<IGameAD, GameADController>();
    _registry.Bind<IFxController, FxController>();
    _registry.Bind<IGlobal, GlobalController>();
    _registry.Bind<IphoneDb, IphoneDbController>();
    _registry.Bind<ILevel, LevelController>();
    _registry.Bind<ICamera, CameraController>();
    _registry.Bind<IAudio, AudioController>();
    _registry.Bind<ILine, LineController>();
    _registry.Bind<INode, NodeController>();
    _registry.Bind<ITouch, TouchController>();
    _registry.Bind<IResolution, ResolutionController>();
    _registry.Bind<ITheme, ThemeController>();
    _registry.Bind<IRewardAnimationCon, RewardAnimationController>();
    _registry.Bind<IEffect, EffectController>();
    _registry.Bind<INoviceUI, NoviceUIController>();
    _registry.Bind<IGameUI, GameUIController>();
    _registry.Bind<ISettingUI, SettingUIController>();
    _registry.Bind<IResetUI, ResetUIController>();
    _registry.Bind<ILoadUI, LoadUIController>();
    _registry.Bind<IPPUI, RdmUIController>();
    _registry.Bind<ITipUI, TipUIController>();
    _registry.Bind<IStage, StageController>();
    _registry.Bind<TouchHandler, StageTouch>();
    _registry.Bind<ConnectHandler, StageConnect>();
    _registry.Bind<MergeHandler, StageMerge>();
    _registry.Bind<FallHandler, StageFall>();
    _registry.Bind<HitHandler, StageHit>();
    _registry.Bind<PostHandler, StagePost>();
    _registry.Bind<ShuffleHandler, PropShuffle>();
    _registry.Bind<FilterHandler, PropFilter>();
    _registry.Bind<DoubleHandler, PropDouble>();
    _registry.Bind<CrashHandler, PropCrash>();
    _registry.Bind<ICommand, CommandController>();
    _registry.Bind<ISpinDb, SpinDbController>();
    _registry.Bind<IWalletDb, WalletDbController>();
}

// Requests the controllers in a fixed order that differs from the binding table in places, for
// example ITheme before IResolution and IEffect after the prop handlers. IphoneDb,
// IRewardAnimationCon, INoviceUI, CrashHandler and IWalletDb are bound but not requested here;
// LoadAsync asks for INoviceUI only when the novice guide is needed.
void GameManager::CreateInOrder() {
    _registry.Get<IGameAD>();
    _registry.Get<IFxController>();
    _registry.Get<IGlobal>();
    _registry.Get<ILevel>();
    _registry.Get<ICamera>();
    _registry.Get<IAudio>();
    _registry.Get<ILine>();
    _registry.Get<INode>();
    _registry.Get<ITouch>();
    _registry.Get<ITheme>();
    _registry.Get<IResolution>();
    _registry.Get<IGameUI>();
    _registry.Get<ISettingUI>();
    _registry.Get<IResetUI>();
    _registry.Get<IPPUI>();
    _registry.Get<ILoadUI>();
    _registry.Get<ITipUI>();
    _registry.Get<IStage>();
    _registry.Get<TouchHandler>();
    _registry.Get<ConnectHandler>();
    _registry.Get<MergeHandler>();
    _registry.Get<FallHandler>();
    _registry.Get<HitHandler>();
    _registry.Get<PostHandler>();
    _registry.Get<ShuffleHandler>();
    _registry.Get<FilterHandler>();
    _registry.Get<DoubleHandler>();
    _registry.Get<IEffect>();
    _registry.Get<ICommand>();
    _registry.Get<ISpinDb>();
}

void GameManager::Start() {
    // Runs to its end before Start returns, so the advert controller has been requested by the
    // time Boot::LoadScene starts the advert SDK. The loading itself is not waited for.
    CreateInOrder();
    TimeHelper::LodingServerTime().Detach();
    _loading = LoadAsync();
    _vibration.Init();
}

Task<void> GameManager::LoadAsync() {
    co_await BindLifetime(_lifetime);
    // Updated ahead of each stage, so that the messages in the catch block can name where it
    // stopped: an exception from IStage::Init is reported at "board".
    const char* step = "preload";
    try {
        int row = AdapScreenHelper::Row();
        std::vector<Task<void>> preloads;
        preloads.push_back(_registry.Get<INode>().PreLoad(row * 5, 5, 5, row));
        preloads.push_back(_registry.Get<ILine>().PreLoad(row * 5, 5, row, 5));
        preloads.push_back(_registry.Get<IAudio>().PreLoad(6, 1));
        preloads.push_back(_registry.Get<IEffect>().PreLoad());
        preloads.push_back(_registry.Get<IResolution>().PreLoad());
        preloads.push_back(_registry.Get<ITheme>().PreLoad());
        // The asset preloads are waited for together, and the board is set up only after all six
        // have finished; the panels after it load one at a time.
        co_await WhenAll(std::move(preloads));

        step = "board";
        _registry.Get<IStage>().Init();

        step = "panels";
        // The novice panel is loaded just for players who need it, and ahead of the game panel.
        if (_registry.Get<IGlobal>().IsNeedNovice()) co_await _registry.Get<INoviceUI>().PreLoad(true);
        co_await _registry.Get<IGameUI>().PreLoad(true);
        co_await _registry.Get<ILoadUI>().PreLoad(true);
        co_await _registry.Get<IPPUI>().PreLoad(false);

        step = "start";
        CheckedStart();

        // From here on the game has already started, so GameStart handlers cannot count on the
        // settings, reset and tip panels being loaded.
        step = "late panels";
        co_await _registry.Get<ISettingUI>().PreLoad(false);
        co_await _registry.Get<IResetUI>().PreLoad(false);
        co_await _registry.Get<ITipUI>().PreLoad(false);
    } catch (const TaskCancelled&) {
        throw;  // the game is shutting down: not a failed start
    } catch (const std::exception& e) {
        // The exception stops here and the task ends normally, leaving this flag as the record. A
        // failure among the late panels comes after CheckedStart, so _failed and _started can both
        // be true.
        _failed = true;
        Log::Error("GameManager.LoadAsync failed at {}: {}", step, e.what());
        std::fprintf(stderr, "pathmerge: the game could not start (%s: %s)\n", step, e.what());
    }
}

void GameManager::CheckedStart() {
    if (auto* ad = _registry.TryGet<IGameAD>()) ad->ShowBannerAD();
    // Set before the publish, so code run by GameStart already finds the flag true.
    _started = true;
    _bus.Publish(EventNames::GameStart);
}

// Handles one prop request in order of preference: stock first, then a ready advert, then a tip.
// It takes pointers to IGlobal members, so that the five props share one flow and differ only in
// place name, stock query and stock use. The prop itself is not applied here; that waits for the
// GIVEN event.
template <class StockQuery, class StockUse>
void GameManager::RequestProp(const std::string& placeId, StockQuery hasStock, StockUse useStock) {
    IGlobal& global = _registry.Get<IGlobal>();
    IGameAD* ad = _registry.TryGet<IGameAD>();
    if ((global.*hasStock)()) {
        // A coupon grant is published at once; with no advert controller the grant is ours to publish.
        if (ad) {
            ad->ShowRewardAd(placeId, true);
        } else {
            // Carries placeId as ADUnitID, so OnAdHandler treats this grant like one that comes
            // from the advert controller.
            _bus.Publish(EADEvent{placeId, ADStatus::GIVEN});
        }
        (global.*useStock)();
        // Without this return a request met from stock would go on to show an advert as well.
        return;
    }
    if (ad && ad->IsRewardReadyAD()) {
        ad->ShowRewardAd(placeId, false);
        return;
    }
    // One event opens the panel by name and the other brings its text. No stock is used on this
    // path.
    _bus.Publish(U2UChangeUI{true, "TipUI"});
    _bus.Publish(EventTip("NO ADS"));
}

// The place name here must equal the text tested in OnAdHandler, case included; with a mismatch
// the grant would still be counted but no prop would follow. The same holds for the four handlers
// below.
void GameManager::OnDoublePropHandler(const std::any&) {
    RequestProp("DoubleProp", &IGlobal::PropDoubleNumCanUse, &IGlobal::UsePropDouble);
}

void GameManager::OnFilterPropHandler(const std::any&) {
    RequestProp("FilterProp", &IGlobal::PropFilterNumCanUse, &IGlobal::UsePropFilter);
}

void GameManager::OnMultiplePropHandler(const std::any&) {
    RequestProp("MultipleProp", &IGlobal::PropMultipleNumCanUse, &IGlobal::UsePropMultiple);
}

void GameManager::OnShufflePropHandler(const std::any&) {
    RequestProp("ShuffleProp", &IGlobal::PropShuffleNumCanUse, &IGlobal::UsePropShuffle);
}

void GameManager::OnCrashPropHandler(const std::any&) {
    RequestProp("CrashProp", &IGlobal::PropCrashNumCanUse, &IGlobal::UsePropCrash);
}

void GameManager::OnResetHandler(const std::any&) {
    // The level goes first, so the stage and the game panel reset when its data has already been
    // reset.
    _registry.Get<ILevel>().ResetDate();
    _registry.Get<IStage>().Reset();
    _registry.Get<IGameUI>().Reset();
}

void GameManager::OnAdHandler(const std::any& payload) {
    // The pointer form of any_cast gives null for an empty payload or another type instead of
    // throwing, so such events are dropped by the next line.
    const auto* e = std::any_cast<EADEvent>(&payload);
    if (!e || e->Status != ADStatus::GIVEN) return;
    // Counted before the place is looked at, so grants for places not listed below count too. With
    // no wallet bound the count is skipped and the prop still applies.
    if (auto* wallet = _registry.TryGet<IWalletDb>()) wallet->IncAdNumber();
    IStage& stage = _registry.Get<IStage>();
    if (e->ADUnitID == "ShuffleProp") {
        stage.UseShuffleProp();
    } else if (e->ADUnitID == "MultipleProp") {
        stage.UseMultipleProp();
        // Sent after the stage call has returned; the other branches publish nothing themselves.
        _bus.Publish(EventNames::GameMultiple);
    } else if (e->ADUnitID == "FilterProp") {
        stage.UseFilterProp();
    } else if (e->ADUnitID == "DoubleProp") {
        stage.UseDoubleProp();
    } else if (e->ADUnitID == "CrashProp") {
        // This prop goes through IGlobal instead of the stage: the grant only opens it.
        _registry.Get<IGlobal>().OpenPropCrash();
    }
}

}  // namespace pm
