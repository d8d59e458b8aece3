#pragma once
// Registers the writeable store service with the registry and drives its start and quit.
#include "engine/core/EventBus.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/ServiceRegistry.h"

#include <filesystem>

namespace pm {

class WriteableProvider : public IServiceProvider {
public:
    // The folder that holds "Data.db" (the application's --data-dir).
    explicit WriteableProvider(std::filesystem::path dataFolder);
    // With the game's bus and scheduler, failed saves are told to the player and retried.
    WriteableProvider(std::filesystem::path dataFolder, EventBus& bus, FrameScheduler& scheduler);

    std::string ServiceName() const override { return "Game.Plugins.WriteableManager"; }
    // Binds IWriteable to one WriteableManager, created now, and the same object as IWriteableInternal.
    void Register(ServiceRegistry& registry) override;
    // Throws WriteableStartFailed when the store cannot be opened.
    Task<void> Start(ServiceRegistry& registry) override;
    void Quit() override;
    Task<void> Restart(ServiceRegistry& registry) override;

private:
    std::filesystem::path _dataFolder;
    EventBus* _bus = nullptr;
    FrameScheduler* _scheduler = nullptr;
    ServiceRegistry* _registry = nullptr;
};

}  // namespace pm
