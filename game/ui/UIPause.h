#pragma once
// The pause panel: sound and vibration switches, the theme, reset and return buttons.
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"
#include "game/ui/SimpleToggle.h"

#include <memory>

namespace pm {

class IAudio;
class EventBus;

class UIPause final : public BaseUI {
public:
    static constexpr const char* kUIName = "UIPause";

    UIPause(Node& root, ServiceRegistry& registry);
    ~UIPause() override;

    // The toggle shows "On" exactly when the setting is not muted.
    void SetSoundMute(bool mute);
    void SetVibrateMute(bool mute);
    void OnThemeClick();

    SimpleToggle* SoundToggle() const { return _soundBtn.get(); }
    SimpleToggle* VibrateToggle() const { return _vibrateBtn.get(); }

protected:
    void InternalInit() override;

private:
    Task<void> SoundClicked();

    EventBus& _bus;
    std::unique_ptr<SimpleToggle> _soundBtn;
    std::unique_ptr<SimpleToggle> _vibrateBtn;
    std::unique_ptr<SimpleButton> _resetBtn;
    std::unique_ptr<SimpleButton> _returnBtn;
    std::unique_ptr<SimpleButton> _themeBtn;
    IAudio* _audio = nullptr;
    Lifetime _lifetime;
};

}  // namespace pm
