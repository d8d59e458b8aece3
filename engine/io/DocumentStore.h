#pragma once
// The document store: named collections of JSON documents keyed by their integer "Id", in one SQLite file.
//
// Collection names and documents are data, never SQL: every statement is fixed and takes bound
// parameters. Each change is its own committed transaction in a WAL journal, so it survives a kill.
#include "engine/core/Task.h"
#include "engine/io/SqliteDatabase.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

using DocumentId = int32_t;

// The store cannot be opened or written, or a document is not what it must be.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DocumentStore {
public:
    // The member of every document that holds its key.
    static constexpr const char* kIdField = "Id";

    // Opens the file, creating it when missing. A file that is not a database or is damaged, or whose
    // journal SQLite would drop (see WalJournal), is kept aside with its journal as
    // "<file>.corrupt-<time>" (logged) and a fresh store is started in its place. Throws
    // StoreError when the file cannot be created or written (its folder is missing or read-only).
    explicit DocumentStore(std::filesystem::path file);
    ~DocumentStore();
    DocumentStore(const DocumentStore&) = delete;
    DocumentStore& operator=(const DocumentStore&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    // Expires when the store is destroyed, so collections that outlive it fail cleanly instead of dangling.
    std::weak_ptr<const void> AliveToken() const { return _alive.Token(); }

    std::optional<nlohmann::json> Find(std::string_view collection, DocumentId id);
    // Every document of the collection, by ascending key.
    std::vector<nlohmann::json> FindAll(std::string_view collection);
    // Stores a new document under its "Id", or under the next free key when it has none (which it
    // then carries). Throws StoreError when the key is taken or the document is not an object.
    DocumentId Insert(std::string_view collection, nlohmann::json document);
    // Replaces the stored document that has this document's "Id"; false when there is none.
    bool Update(std::string_view collection, const nlohmann::json& document);
    bool Delete(std::string_view collection, DocumentId id);

    // A collection exists while it holds at least one document.
    bool CollectionExists(std::string_view name);
    std::vector<std::string> CollectionNames();
    // False when there was no such collection.
    bool DropCollection(std::string_view name);
    // False when `oldName` does not exist or `newName` already does.
    bool RenameCollection(std::string_view oldName, std::string_view newName);

    // The key of a document; throws StoreError when it has none or it is not a 32-bit integer.
    static DocumentId KeyOf(const nlohmann::json& document);

private:
    struct Statements;

    void Open();
    DocumentId NextId(std::string_view collection);

    std::filesystem::path _path;
    std::unique_ptr<SqliteDatabase> _db;
    std::unique_ptr<Statements> _statements;
    Lifetime _alive;
};

}  // namespace pm
