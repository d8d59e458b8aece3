#pragma once
// Brings the asset loader up as a service of the registry.
#include "engine/assets/AssetLoader.h"
#include "engine/core/ServiceRegistry.h"

namespace pm {

class AssetLoaderProvider final : public IServiceProvider {
public:
    explicit AssetLoaderProvider(AssetLoader& loader) : _loader(loader) {}
    std::string ServiceName() const override { return "Engine.AssetLoader"; }
    void Register(ServiceRegistry& registry) override { registry.BindInstance<AssetLoader>(_loader); }
    // Fails when the asset folder is missing, so the game says so instead of failing on its first load.
    Task<void> Start(ServiceRegistry& registry) override;

private:
    AssetLoader& _loader;
};

}  // namespace pm
