/*
 * Turns tip events from the bus into calls on the tip panel. Events may arrive before PreLoad has
 * built the panel, so the text is parked in _pending and shown once loading ends.
 */
#include "game/ui/TipUIController.h"

#include "engine/core/Log.h"
#include "game/shell/EventTip.h"

namespace pm {

TipUIController::TipUIController(AssetLoader& vfs, ICamera&, ServiceRegistry& registry)
    : UIController<TipUI>(vfs, registry), _bus(registry.Get<EventBus>()) {
    _bus.Register(EventTip::kEventName, EventBus::kDefaultGroup, this, &TipUIController::OnTip);
}

TipUIController::~TipUIController() { TipUIController::Dispose(); }

void TipUIController::Dispose() {
    // The base Dispose sets Vfs to null, so the destructor's call after an explicit Dispose stops
    // here.
    if (!Vfs) return;
    _lifetime.End();
    _bus.Remove(EventTip::kEventName, EventBus::kDefaultGroup, this, &TipUIController::OnTip);
    UIController<TipUI>::Dispose();
}

Task<void> TipUIController::PreLoad(bool visible) {
    co_await BindLifetime(_lifetime);
    co_await LoadPanel(visible);
    if (_pending) Show(*std::exchange(_pending, std::nullopt));
}

void TipUIController::Show(const std::string& text) {
    // The previous tip's sequence ends by deactivating the root, so it is switched on again.
    UI->Root().SetActive(true);
    UI->Show(text);
}

void TipUIController::OnTip(const std::any& payload) {
    const auto* e = std::any_cast<EventTip>(&payload);
    if (!e) return;
    Log::Info("Tip: {}", e->TipInfo);
    if (!UI) {
        // There is one slot: a later early tip overwrites the one before it.
        _pending = e->TipInfo;
        return;
    }
    Show(e->TipInfo);
}

}  // namespace pm
