#pragma once
// Shows every "EventTip" on the tip panel; tips that come before the panel is loaded wait for it.
#include "engine/core/EventBus.h"
#include "game/ui/IUI.h"
#include "game/ui/TipUI.h"
#include "game/ui/UIController.h"

#include <optional>
#include <string>
#include <tuple>

namespace pm {

class ICamera;

class TipUIController final : public UIController<TipUI>, public ITipUI {
public:
    using Dependencies = std::tuple<AssetLoader, ICamera, ServiceRegistry>;

    TipUIController(AssetLoader& vfs, ICamera& camera, ServiceRegistry& registry);
    ~TipUIController() override;

    void Dispose() override;
    Task<void> PreLoad(bool visible) override;
    void OnTip(const std::any& payload);

private:
    void Show(const std::string& text);

    EventBus& _bus;
    std::optional<std::string> _pending;
    Lifetime _lifetime;
};

}  // namespace pm
