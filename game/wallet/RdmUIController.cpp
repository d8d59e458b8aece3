/*
 * Turns event-bus messages into Show and Hide calls on the reward panels it loads. The constructor
 * registers the handlers, so a request can arrive before PreLoad has brought its panel in. A
 * handler unpacks its payload and calls Apply, directly or through OpenDaily; Apply acts on a
 * loaded panel at once and parks a request for a coming one in _pending until LoadOne has finished
 * that panel. dicPPInfo holds what has been loaded and dicEvents what has been registered. Dispose
 * walks both to undo that work, and the destructor runs it too.
 */
#include "game/wallet/RdmUIController.h"

#include "engine/core/Log.h"
#include "game/persist/TimeHelper.h"
#include "game/prize/FxIphoneUserInfoUI.h"
#include "game/prize/IphoneDb.h"
#include "game/prize/RdmIphoneMainUI.h"
#include "game/reward/IFxController.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/spin/UISpin.h"
#include "game/wallet/UICashoutLogin.h"
#include "game/wallet/UICouponTip.h"
#include "game/wallet/UIRdmDaily.h"
#include "game/wallet/UIRdmLottery.h"
#include "game/wallet/UIRdmRule.h"
#include "game/wallet/UIRdmWallet.h"

namespace pm {

namespace {

// The panels PreLoad brings in, in its order; the two phone-prize panels only while the prize is not won.
constexpr const char* kPreloaded[] = {UIRdmCollect::kUIName,    UICashoutLogin::kUIName, UIRdmWallet::kUIName,
                                      UIRdmRule::kUIName,       UIRdmDaily::kUIName,     UIRdmLottery::kUIName,
                                      UISpin::kUIName,          UICouponTip::kUIName,    RdmIphoneMainUI::kUIName,
                                      FxIphoneUserInfoUI::kUIName};

// Tells a panel that is still to come from one this controller does not load: Apply keeps a
// request for the first and drops one for the second. A panel added to PreLoad has to be listed in
// kPreloaded too, or a message that arrives before it has loaded is lost.
bool IsPreloaded(const std::string& typeName) {
    for (const char* name : kPreloaded)
        if (typeName == name) return true;
    return false;
}

}  // namespace

RdmUIController::RdmUIController(AssetLoader& vfs, IFxController& fx, IphoneDb& phone, ServiceRegistry& registry)
    : UIController<UIRdmCollect>(vfs, registry), _bus(registry.Get<EventBus>()), fxController(&fx), phoneDb(&phone) {
    // The table is a member because Dispose needs the same name and handler pairs to take the
    // registrations back off the bus.
    dicEvents = {
        {EventRdmCollect::kEventName, &RdmUIController::OnCollect},
        {EventRdmCashOut::kEventName, &RdmUIController::OnCashOut},
        {EventRdmRule::kEventName, &RdmUIController::OnRule},
        {EventRdmDaily::kEventName, &RdmUIController::OnDaily},
        {EventUICouponTip::kEventName, &RdmUIController::OnCouponTip},
        {EventRdmWallet::kEventName, &RdmUIController::OnWallet},
        {EventRdmLottery::kEventName, &RdmUIController::OnLottery},
        {EventSpin::kEventName, &RdmUIController::OnSpin},
    };
    // A won phone prize closes its event for good: its panels are neither wired nor loaded.
    if (!phoneDb->IsGetIphone()) {
        dicEvents.emplace_back(EventIphoneMain::kEventName, &RdmUIController::OnIphoneMain);
        dicEvents.emplace_back(EventIphoneUseInfo::kEventName, &RdmUIController::OnIphoneUseInfo);
    }
    for (const auto& [name, handler] : dicEvents) _bus.Register(name, EventBus::kDefaultGroup, this, handler);
}

RdmUIController::~RdmUIController() { RdmUIController::Dispose(); }

void RdmUIController::Dispose() {
    if (!Vfs) return;
    // Ended first, so that a load or a server-time wait in progress does not go on to use the maps
    // cleared further down.
    _lifetime.End();
    for (const auto& [name, handler] : dicEvents) _bus.Remove(name, EventBus::kDefaultGroup, this, handler);
    for (auto& [name, info] : dicPPInfo) {
        if (!info.Owned) continue;  // the collect panel goes with the base
        if (!info.Asset.empty()) Vfs->Release(info.Asset);
        // The root is fetched before the panel is freed and destroyed after it, because panel
        // destructors still work on buttons that live on those nodes.
        Node* root = info.Root.Get();
        info.Owned.reset();
        if (root) root->Destroy();
    }
    dicPPInfo.clear();
    _pending.clear();
    UIController<UIRdmCollect>::Dispose();
}

// Loads one panel, records it under its type name, then replays the request that came in
// meanwhile. The collect panel goes through the base controller's LoadPanel, so its entry only
// points at what the base owns and Owned stays null.
template <class T>
Task<void> RdmUIController::LoadOne(bool visible) {
    UIInfo info;
    info.ResPath = GameConst::GetUIPath<T>();
    if constexpr (std::is_same_v<T, UIRdmCollect>) {
        co_await LoadPanel(visible);
        info.Asset = Asset;
        info.UI = UI.get();
        info.Root = UI->Root().Handle();
    } else {
        PanelInstance<T> panel = co_await InstantiatePanel<T>(Vfs, &_registry, visible);
        info.Asset = panel.Asset;
        info.Root = panel.Root;
        // The raw pointer is read before the move, which leaves panel.UI null.
        info.UI = panel.UI.get();
        info.Owned = std::move(panel.UI);
    }
    std::string name = T::kUIName;
    // The entry has to be in place before the replay: Apply looks the panel up here and would
    // otherwise put the request back into _pending.
    dicPPInfo[name] = std::move(info);
    auto pending = _pending.find(name);
    if (pending != _pending.end()) {
        auto [open, arg] = std::move(pending->second);
        _pending.erase(pending);
        Apply(name, open, std::move(arg));
    }
}

Task<void> RdmUIController::PreLoad(bool visible) {
    co_await BindLifetime(_lifetime);
    co_await LoadOne<UIRdmCollect>(visible);
    co_await LoadOne<UICashoutLogin>(visible);
    co_await LoadOne<UIRdmWallet>(visible);
    co_await LoadOne<UIRdmRule>(visible);
    co_await LoadOne<UIRdmDaily>(visible);
    co_await LoadOne<UIRdmLottery>(visible);
    co_await LoadOne<UISpin>(visible);
    co_await LoadOne<UICouponTip>(visible);
    if (phoneDb->IsGetIphone()) co_return;
    co_await LoadOne<RdmIphoneMainUI>(visible);
    co_await LoadOne<FxIphoneUserInfoUI>(visible);
}

BaseUI* RdmUIController::Panel(const std::string& typeName) const {
    auto it = dicPPInfo.find(typeName);
    return it == dicPPInfo.end() ? nullptr : it->second.UI;
}

void RdmUIController::Apply(const std::string& typeName, bool open, std::any arg) {
    BaseUI* panel = Panel(typeName);
    if (!panel) {
        if (Vfs && IsPreloaded(typeName)) {
            // One slot per panel, so the last request wins: an open followed by a close during
            // loading leaves only the close, and the replay then hides the panel if it is active.
            _pending[typeName] = {open, std::move(arg)};
        } else {
            Log::Info("RdmUIController: no panel {} in this game; its message is dropped", typeName);
        }
        return;
    }
    // A hidden panel gets no second Hide, so a sender may ask for a close without knowing whether
    // the panel is up, and hide hooks do not run for nothing.
    if (open) {
        panel->Show(arg);
    } else if (panel->Root().ActiveSelf()) {
        panel->Hide();
    }
}

// Without fx, open and close messages are both dropped. An event with no CollectPanel gives an
// empty argument, and the collect panel then keeps the data it had.
void RdmUIController::OnCollect(const std::any& payload) {
    const auto* e = std::any_cast<EventRdmCollect>(&payload);
    if (!e || !fxController->HasFx()) return;
    std::any arg;
    if (e->CollectPanel) arg = *e->CollectPanel;
    Apply(UIRdmCollect::kUIName, e->Open, std::move(arg));
}

// The whole event is the argument, because the form reads the chosen item out of it; OnWallet
// passes just the currency.
void RdmUIController::OnCashOut(const std::any& payload) {
    if (const auto* e = std::any_cast<EventRdmCashOut>(&payload)) Apply(UICashoutLogin::kUIName, e->Open, *e);
}

void RdmUIController::OnRule(const std::any& payload) {
    if (const auto* e = std::any_cast<EventRdmRule>(&payload)) Apply(UIRdmRule::kUIName, e->Open);
}

void RdmUIController::OnDaily(const std::any& payload) {
    if (const auto* e = std::any_cast<EventRdmDaily>(&payload)) OpenDaily(e->Open).Detach();
}

// Opening and closing both wait for the server-time answer; a failed one publishes the tip and
// leaves the panel as it was.
Task<void> RdmUIController::OpenDaily(bool open) {
    co_await BindLifetime(_lifetime);
    const ServerTimeData time = co_await TimeHelper::AskServerTime();
    if (!time.IsLoadSuc) {
        _bus.Publish(EventTip("Server time is loading"));
        co_return;
    }
    Apply(UIRdmDaily::kUIName, open);
}

void RdmUIController::OnCouponTip(const std::any& payload) {
    if (const auto* e = std::any_cast<EventUICouponTip>(&payload)) Apply(UICouponTip::kUIName, e->Open);
}

void RdmUIController::OnWallet(const std::any& payload) {
    if (const auto* e = std::any_cast<EventRdmWallet>(&payload)) Apply(UIRdmWallet::kUIName, e->Open, e->Currency);
}

void RdmUIController::OnLottery(const std::any& payload) {
    if (const auto* e = std::any_cast<EventRdmLottery>(&payload)) Apply(UIRdmLottery::kUIName, e->OpenUI);
}

void RdmUIController::OnSpin(const std::any& payload) {
    if (const auto* e = std::any_cast<EventSpin>(&payload)) Apply(UISpin::kUIName, e->Open, *e);
}

void RdmUIController::OnIphoneMain(const std::any& payload) {
    if (const auto* e = std::any_cast<EventIphoneMain>(&payload)) Apply(RdmIphoneMainUI::kUIName, e->Open);
}

void RdmUIController::OnIphoneUseInfo(const std::any& payload) {
    if (const auto* e = std::any_cast<EventIphoneUseInfo>(&payload)) Apply(FxIphoneUserInfoUI::kUIName, e->Open);
}

}  // namespace pm
