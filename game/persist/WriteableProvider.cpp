/*
 * Puts one store manager behind two interfaces and ties its opening and closing to the registry's
 * start and quit. Register has to run before Start, which looks up the internal interface bound
 * there and turns a returned error into an exception.
 */
#include "game/persist/WriteableProvider.h"

#include "game/persist/WriteableManager.h"

namespace pm {

WriteableProvider::WriteableProvider(std::filesystem::path dataFolder) : _dataFolder(std::move(dataFolder)) {}

WriteableProvider::WriteableProvider(std::filesystem::path dataFolder, EventBus& bus, FrameScheduler& scheduler)
    : _dataFolder(std::move(dataFolder)), _bus(&bus), _scheduler(&scheduler) {}

void WriteableProvider::Register(ServiceRegistry& registry) {
    _registry = &registry;
    std::filesystem::path folder = _dataFolder;
    registry.Bind<IWriteable, WriteableManager>(std::function<std::unique_ptr<WriteableManager>(ServiceRegistry&)>(
        [folder](ServiceRegistry&) { return std::make_unique<WriteableManager>(folder); }));
    // Get yields the manager already here, so that save reporting is connected and the same object
    // bound under the second interface before Start opens the store.
    auto& manager = dynamic_cast<WriteableManager&>(registry.Get<IWriteable>());
    if (_bus) manager.ReportSaveFailures(*_bus, *_scheduler);
    registry.BindInstance<IWriteableInternal>(manager);
}

Task<void> WriteableProvider::Start(ServiceRegistry& registry) {
    auto error = co_await registry.Get<IWriteableInternal>().Start();
    if (error) throw WriteableStartFailed(*error);
}

void WriteableProvider::Quit() {
    if (_registry && _registry->IsBound<IWriteableInternal>()) _registry->Get<IWriteableInternal>().Quit();
}

Task<void> WriteableProvider::Restart(ServiceRegistry&) { co_return; }

}  // namespace pm
