/*
 * Owns the document store from Start to Quit and passes collection calls on to it through Db,
 * which throws while the store is closed. The store reports on its saves to OnSaveFailure, which
 * shows a tip and starts a timer; Retry then sets the timer again until the unsaved data lands or
 * the store is gone. After Quit, Start can open the store anew.
 */
#include "game/persist/WriteableManager.h"

#include "engine/core/Log.h"
#include "game/shell/Events.h"

namespace pm {

WriteableManager::WriteableManager(std::filesystem::path dataFolder) : _dataFolder(std::move(dataFolder)) {}

WriteableManager::~WriteableManager() { _retry.Dispose(); }

void WriteableManager::ReportSaveFailures(EventBus& bus, FrameScheduler& scheduler) {
    // Both pointers are borrowed and set together, so the test of _bus in OnSaveFailure also
    // covers _scheduler.
    _bus = &bus;
    _scheduler = &scheduler;
}

void WriteableManager::OnSaveFailure(const std::optional<std::string>& failure) {
    if (!failure) {
        _retry.Dispose();
        return;
    }
    if (!_bus) return;
    _bus->Publish(U2UChangeUI{true, "TipUI"});
    _bus->Publish(EventTip(kSaveFailedTip));
    // One timer at a time: further failures while it waits show the tip again but add no second
    // retry.
    if (!_retry.Pending()) _retry = _scheduler->After(kRetrySeconds, [this] { Retry(); });
}

void WriteableManager::Retry() {
    if (!_db || _db->RetryUnsaved()) return;
    _retry = _scheduler->After(kRetrySeconds, [this] { Retry(); });
}

std::string WriteableManager::DbFile() const { return _dataFolder.string() + "/" + DB_PATH; }

DocumentStore& WriteableManager::Db() {
    if (!_db) throw StoreError("the store " + DbFile() + " is not open");
    return *_db;
}

bool WriteableManager::CollectionExists(const std::string& name) { return Db().CollectionExists(name); }

std::vector<std::string> WriteableManager::GetCollectionNames() { return Db().CollectionNames(); }

bool WriteableManager::DropCollection(const std::string& name) { return Db().DropCollection(name); }

bool WriteableManager::RenameCollection(const std::string& oldName, const std::string& newName) {
    return Db().RenameCollection(oldName, newName);
}

Task<std::optional<WriteableError>> WriteableManager::Start() {
    if (_db) co_return std::nullopt;
    std::string path = DbFile();
    try {
        std::filesystem::create_directories(_dataFolder);
        _db = std::make_unique<DocumentStore>(path);
        _db->SetSaveListener([this](const std::optional<std::string>& failure) { OnSaveFailure(failure); });
    } catch (const std::exception& e) {
        // The error record says only where; the reason goes to the log.
        Log::Error("WriteableManager cannot open {}: {}", path, e.what());
        co_return WriteableError{"WriteableManager Error not found " + path, 404};
    }
    co_return std::nullopt;
}

void WriteableManager::Quit() {
    // The timer goes first, so that no retry is left waiting once the store is destroyed.
    _retry.Dispose();
    _db.reset();
}

}  // namespace pm
