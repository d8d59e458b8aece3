#pragma once
// The writeable store service: opens "Data.db" in the data folder at start and closes it at quit.
#include "game/persist/IWriteable.h"
#include "game/persist/IWriteableInternal.h"

#include <filesystem>
#include <memory>

namespace pm {

class WriteableManager : public IWriteable, public IWriteableInternal {
public:
    static constexpr const char* DB_PATH = "Data.db";

    explicit WriteableManager(std::filesystem::path dataFolder);
    ~WriteableManager() override;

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
    std::filesystem::path _dataFolder;
    std::unique_ptr<DocumentStore> _db;
};

}  // namespace pm
