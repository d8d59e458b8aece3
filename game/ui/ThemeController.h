#pragma once
// The tiles' block sprites and the switch between the two visual themes.
#include "engine/assets/AssetLoader.h"
#include "engine/core/EventBus.h"
#include "engine/core/ServiceRegistry.h"
#include "game/persist/IGlobal.h"
#include "game/ui/ITheme.h"

#include <any>
#include <memory>
#include <set>
#include <tuple>

namespace pm {

class ThemeController final : public ITheme {
public:
    // The registry serves the screen fit (IResolution), which itself needs this service first.
    using Dependencies = std::tuple<IGlobal, AssetLoader, EventBus, ServiceRegistry>;

    ThemeController(IGlobal& global, AssetLoader& vfs, EventBus& bus, ServiceRegistry& registry);
    ~ThemeController() override;
    ThemeController(const ThemeController&) = delete;
    ThemeController& operator=(const ThemeController&) = delete;

    Task<void> PreLoad() override;
    Rgba GetPositivesColor() override;
    Rgba GetNegativesColor() override;
    // Loads the atlas on the spot when asked before the preload has finished.
    SpriteFrame GetBlockSpr(const std::string& name) override;
    void RegisterPositive(ColorCallback cb) override { _positives.insert(std::move(cb)); }
    void RegisterNegative(ColorCallback cb) override { _negatives.insert(std::move(cb)); }
    void RemovePositive(const ColorCallback& cb) override { _positives.erase(cb); }
    void RemoveNegative(const ColorCallback& cb) override { _negatives.erase(cb); }

    void OnThemeHandler(const std::any& payload);

private:
    void Keep(std::shared_ptr<Atlas> atlas);

    IGlobal& _global;
    AssetLoader& _vfs;
    EventBus& _bus;
    ServiceRegistry& _registry;
    std::shared_ptr<Atlas> _atlasBlock;
    std::set<ColorCallback> _positives;
    std::set<ColorCallback> _negatives;
    Lifetime _lifetime;
};

}  // namespace pm
