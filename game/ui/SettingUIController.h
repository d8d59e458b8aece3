#pragma once
// The pause panel's controller: opens and closes it, and flips and stores the sound and vibration settings.
#include "engine/core/EventBus.h"
#include "game/ui/IUI.h"
#include "game/ui/UIController.h"
#include "game/ui/UIPause.h"

#include <optional>
#include <tuple>

namespace pm {

class ITheme;
class ICamera;
class IAudio;
class IGlobal;

class SettingUIController final : public UIController<UIPause>, public ISettingUI {
public:
    using Dependencies = std::tuple<AssetLoader, ITheme, ICamera, IAudio, IGlobal, ServiceRegistry>;

    SettingUIController(AssetLoader& vfs, ITheme& theme, ICamera& camera, IAudio& audio, IGlobal& global,
                        ServiceRegistry& registry);
    ~SettingUIController() override;

    void Dispose() override;
    // An open or close request that came before the panel was loaded is carried out once it is.
    Task<void> PreLoad(bool visible) override;

    void OnSound(const std::any& payload);
    void OnVibrate(const std::any& payload);
    void OnChangeUI(const std::any& payload);

private:
    void Apply(bool open);

    EventBus& _bus;
    IGlobal* _global;
    IAudio* _audio;
    ITheme* _theme;
    std::optional<bool> _pending;
    Lifetime _lifetime;
};

}  // namespace pm
