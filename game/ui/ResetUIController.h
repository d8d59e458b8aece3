#pragma once
// The reset panel's controller: opens and closes the confirmation.
#include "engine/core/EventBus.h"
#include "game/ui/ITheme.h"
#include "game/ui/IUI.h"
#include "game/ui/UIController.h"
#include "game/ui/UIReset.h"

#include <optional>
#include <tuple>

namespace pm {

class ResetUIController final : public UIController<UIReset>, public IResetUI {
public:
    using Dependencies = std::tuple<AssetLoader, ITheme, ServiceRegistry>;

    ResetUIController(AssetLoader& vfs, ITheme& theme, ServiceRegistry& registry);
    ~ResetUIController() override;

    void Dispose() override;
    Task<void> PreLoad(bool visible) override;
    void OnChangeUI(const std::any& payload);

private:
    void Apply(bool open);

    EventBus& _bus;
    ITheme* _theme;
    // The panel takes its colours from its art; the theme's colour change leaves it as it is.
    ColorCallback _positive;
    std::optional<bool> _pending;
    Lifetime _lifetime;
};

}  // namespace pm
