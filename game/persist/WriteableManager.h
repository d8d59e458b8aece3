#pragma once
// The writeable store service: opens "Data.db" in the data folder at start and closes it at quit; a save
// that fails is told to the player as a tip and tried again until it lands.
#include "engine/core/EventBus.h"
#include "engine/core/FrameScheduler.h"
#include "game/persist/IWriteable.h"
#include "game/persist/IWriteableInternal.h"

#include <filesystem>
#include <memory>

namespace pm {

class WriteableManager : public IWriteable, public IWriteableInternal {
public:
    static constexpr const char* DB_PATH = "Data.db";

    // The tip shown while the game cannot be saved.
    static constexpr const char* kSaveFailedTip = "Saving failed, trying again";
    static constexpr double kRetrySeconds = 2.0;

    explicit WriteableManager(std::filesystem::path dataFolder);
    ~WriteableManager() override;

    // From the next Start on, failed saves publish the tip on `bus` and are retried on `scheduler`'s timers.
    void ReportSaveFailures(EventBus& bus, FrameScheduler& scheduler);

    DocumentStore& Db() override;
    bool CollectionExists(const std::string& name) override;
    std::vector<std::string> GetCollectionNames() override;
    bool DropCollection(const std::string& name) override;
    bool RenameCollection(const std::string& oldName, const std::string& newName) override;

    // Creates the data folder when missing. On failure: "WriteableManager Error not found <path>", 404.
    Task<std::optional<WriteableError>> Start() override;
    void Quit() override;

    bool IsOpen() const { return _db != nullptr; }
    // The data folder followed by "/Data.db".
    std::string DbFile() const;

private:
    void OnSaveFailure(const std::optional<std::string>& failure);
    void Retry();

    std::filesystem::path _dataFolder;
    std::unique_ptr<DocumentStore> _db;
    EventBus* _bus = nullptr;
    FrameScheduler* _scheduler = nullptr;
    TimerHandle _retry;
};

}  // namespace pm
