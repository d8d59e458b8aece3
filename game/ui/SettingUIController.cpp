/*
 * Connects the pause panel to the stored settings: bus events flip the sound and vibration flags
 * in IGlobal, and the panel's switches are then set from those flags. The flips work before the
 * panel is loaded, while open and close requests are held until PreLoad can apply them.
 */
#include "game/ui/SettingUIController.h"

#include "game/persist/IGlobal.h"
#include "game/shell/Events.h"
#include "game/ui/IAudio.h"

namespace pm {

SettingUIController::SettingUIController(AssetLoader& vfs, ITheme& theme, ICamera&, IAudio& audio, IGlobal& global,
                                         ServiceRegistry& registry)
    : UIController<UIPause>(vfs, registry),
      _bus(registry.Get<EventBus>()),
      _global(&global),
      _audio(&audio),
      _theme(&theme) {
    _bus.Register(EventNames::U2GSound, EventBus::kDefaultGroup, this, &SettingUIController::OnSound);
    _bus.Register(EventNames::U2GVibrate, EventBus::kDefaultGroup, this, &SettingUIController::OnVibrate);
    _bus.Register(U2UChangeUI::kEventName, EventBus::kDefaultGroup, this, &SettingUIController::OnChangeUI);
}

SettingUIController::~SettingUIController() { SettingUIController::Dispose(); }

void SettingUIController::Dispose() {
    // Dispose runs again from the destructor, so a null Vfs ends it early.
    if (!Vfs) return;
    _lifetime.End();
    _bus.Remove(EventNames::U2GSound, EventBus::kDefaultGroup, this, &SettingUIController::OnSound);
    _bus.Remove(EventNames::U2GVibrate, EventBus::kDefaultGroup, this, &SettingUIController::OnVibrate);
    _bus.Remove(U2UChangeUI::kEventName, EventBus::kDefaultGroup, this, &SettingUIController::OnChangeUI);
    // Cleared only after the handlers are off the bus, because they use these pointers unchecked.
    _global = nullptr;
    _audio = nullptr;
    _theme = nullptr;
    UIController<UIPause>::Dispose();
}

Task<void> SettingUIController::PreLoad(bool visible) {
    co_await BindLifetime(_lifetime);
    co_await LoadPanel(visible);
    if (_pending) Apply(*std::exchange(_pending, std::nullopt));
}

void SettingUIController::Apply(bool open) {
    if (!open) {
        UI->Hide();
        return;
    }
    UI->Show();
    // The switches are set on each opening, since a flag may have changed while there was no panel
    // to update.
    UI->SetSoundMute(_global->Mute());
    UI->SetVibrateMute(_global->VibrateMute());
}

void SettingUIController::OnChangeUI(const std::any& payload) {
    const auto* e = std::any_cast<U2UChangeUI>(&payload);
    if (!e || e->Name != "UIPause") return;
    if (!UI) {
        // Only the latest early request is kept: open followed by close leaves the panel hidden.
        _pending = e->Open;
        return;
    }
    Apply(e->Open);
}

// The payload is ignored because the event means a flip, not a value; two events in a row restore
// the first state.
void SettingUIController::OnSound(const std::any&) {
    _global->SetMute(!_global->Mute());
    // The flag is stored first, and both the panel and the audio then read it back, so all three
    // agree.
    if (UI) UI->SetSoundMute(_global->Mute());
    _audio->SetMute(_global->Mute());
}

void SettingUIController::OnVibrate(const std::any&) {
    _global->SetVibrateMute(!_global->VibrateMute());
    if (UI) UI->SetVibrateMute(_global->VibrateMute());
}

}  // namespace pm
