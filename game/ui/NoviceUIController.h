#pragma once
// The tutorial panel's controller: loads it at the first start and sets it active or not on request. Shown at
// start-up, it takes the board's touches at once but fades in only once the loading cover has gone.
#include "engine/core/EventBus.h"
#include "game/ui/IUI.h"
#include "game/ui/UIController.h"
#include "game/ui/UIGuide.h"

#include <optional>
#include <tuple>

namespace pm {

class ICamera;
class IGlobal;
class Tweener;

class NoviceUIController final : public UIController<UIGuide>, public INoviceUI {
public:
    using Dependencies = std::tuple<AssetLoader, ICamera, IGlobal, ILoadUI, Tweener, ServiceRegistry>;
    static constexpr double kRevealSeconds = 0.3;

    NoviceUIController(AssetLoader& vfs, ICamera& camera, IGlobal& global, ILoadUI& loading, Tweener& tweener,
                       ServiceRegistry& registry);
    ~NoviceUIController() override;

    void Dispose() override;
    Task<void> PreLoad(bool visible) override;
    void OnChangeUI(const std::any& payload);

private:
    Task<void> RevealAfterCover();

    EventBus& _bus;
    ILoadUI& _loading;
    Tweener& _tweener;
    std::optional<bool> _pending;
    Lifetime _lifetime;
};

}  // namespace pm
