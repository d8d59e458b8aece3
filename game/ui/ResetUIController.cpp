/*
 * Opens and closes the reset confirmation on UI change events. It listens from construction, and a
 * request that comes before the panel exists waits in _pending until PreLoad has loaded it.
 * Dispose undoes both registrations, the bus handler and the theme callback, before the base class
 * cleans up.
 */
#include "game/ui/ResetUIController.h"

#include "game/shell/Events.h"

namespace pm {

ResetUIController::ResetUIController(AssetLoader& vfs, ITheme& theme, ServiceRegistry& registry)
    : UIController<UIReset>(vfs, registry),
      _bus(registry.Get<EventBus>()),
      _theme(&theme),
      _positive(std::make_shared<std::function<void(Rgba)>>([](Rgba) {})) {
    _bus.Register(U2UChangeUI::kEventName, EventBus::kDefaultGroup, this, &ResetUIController::OnChangeUI);
    _theme->RegisterPositive(_positive);
}

ResetUIController::~ResetUIController() { ResetUIController::Dispose(); }

void ResetUIController::Dispose() {
    if (!Vfs) return;
    _lifetime.End();
    _bus.Remove(U2UChangeUI::kEventName, EventBus::kDefaultGroup, this, &ResetUIController::OnChangeUI);
    // Removal passes the same shared pointer that was registered, which is why it is kept as a
    // member.
    _theme->RemovePositive(_positive);
    _theme = nullptr;
    UIController<UIReset>::Dispose();
}

Task<void> ResetUIController::PreLoad(bool visible) {
    co_await BindLifetime(_lifetime);
    co_await LoadPanel(visible);
    // The exchange empties _pending as it is read, so the request is applied once.
    if (_pending) Apply(*std::exchange(_pending, std::nullopt));
}

void ResetUIController::Apply(bool open) {
    if (open) {
        UI->Show();
    } else {
        UI->Hide();
    }
}

void ResetUIController::OnChangeUI(const std::any& payload) {
    const auto* e = std::any_cast<U2UChangeUI>(&payload);
    if (!e || e->Name != "UIReset") return;
    if (!UI) {
        _pending = e->Open;
        return;
    }
    Apply(e->Open);
}

}  // namespace pm
