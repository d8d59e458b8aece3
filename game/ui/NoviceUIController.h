#pragma once
// The tutorial panel's controller: loads it at the first start and sets it active or not on request.
#include "engine/core/EventBus.h"
#include "game/ui/IUI.h"
#include "game/ui/UIController.h"
#include "game/ui/UIGuide.h"

#include <optional>
#include <tuple>

namespace pm {

class ICamera;
class IGlobal;

class NoviceUIController final : public UIController<UIGuide>, public INoviceUI {
public:
    using Dependencies = std::tuple<AssetLoader, ICamera, IGlobal, ServiceRegistry>;

    NoviceUIController(AssetLoader& vfs, ICamera& camera, IGlobal& global, ServiceRegistry& registry);
    ~NoviceUIController() override;

    void Dispose() override;
    Task<void> PreLoad(bool visible) override;
    void OnChangeUI(const std::any& payload);

private:
    EventBus& _bus;
    std::optional<bool> _pending;
    Lifetime _lifetime;
};

}  // namespace pm
