#pragma once
// The document store: named collections of JSON documents keyed by their integer "Id", in one SQLite file.
//
// Collection names and documents are data, never SQL: every statement is fixed and takes bound
// parameters. Each change is a committed transaction in a WAL journal, so it survives a kill; a Batch
// makes several changes land together. A write that cannot be saved (disk full, file gone, read-only)
// is kept, reported and written again with the next write or RetryUnsaved(); it is never dropped.
#include "engine/core/Task.h"
#include "engine/io/SqliteDatabase.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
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
    // Every write made while a batch lives lands in one transaction when the outermost batch ends, so a
    // kill finds all of them or none. Batches nest; a batch never throws for a save that fails.
    class Batch {
    public:
        explicit Batch(DocumentStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        DocumentStore& _store;
    };

    // Told when saving starts failing (the message names the file and the error) and when it works again (none).
    using SaveListener = std::function<void(const std::optional<std::string>& failure)>;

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

    // Why the latest writes are not on disk yet, or none when everything written is saved.
    const std::optional<std::string>& SaveFailure() const { return _saveFailure; }
    bool HasUnsaved() const { return !_unsaved.empty(); }
    // Writes what is still unsaved again (putting the file back in place when it is gone); true once all is saved.
    bool RetryUnsaved();
    void SetSaveListener(SaveListener listener) { _saveListener = std::move(listener); }
    // Runs `action` once everything written so far is on disk: at once when it is, otherwise when the batch
    // or retry that saves it lands.
    void WhenSaved(std::function<void()> action);

private:
    struct Statements;
    // A document write waiting to land; `insert` allows it to create the document.
    struct Write {
        std::string collection;
        DocumentId id = 0;
        std::string body;
        bool insert = false;
    };
    using WriteKey = std::pair<std::string, DocumentId>;
    // The device and inode of the file the connection writes to.
    struct FileIdentity {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    void Open();
    DocumentId NextId(std::string_view collection);

    void BeginBatch();
    void EndBatch();
    void Apply(const Write& write);
    // Keeps the write for the batch in progress; false when it is an update of a document that does not exist.
    bool Record(Write write);
    const Write* UnsavedOf(std::string_view collection, DocumentId id) const;
    // Gives up the open transaction after a failed write; the batch's writes stay unsaved.
    void Abandon(const std::string& reason);
    void Landed();
    void Failed(const std::string& reason);
    static std::optional<FileIdentity> IdentityOf(const std::filesystem::path& file);
    // Copies the live store to its path again when the file there went away; false when that cannot be done.
    bool PutBack();

    std::filesystem::path _path;
    std::unique_ptr<SqliteDatabase> _db;
    std::unique_ptr<Statements> _statements;
    std::optional<FileIdentity> _identity;
    // Written since the last transaction that landed; reads see these first.
    std::map<WriteKey, Write> _unsaved;
    std::vector<std::function<void()>> _whenSaved;
    int _batchDepth = 0;
    bool _inTransaction = false;
    std::string _batchFailure;
    std::optional<std::string> _saveFailure;
    SaveListener _saveListener;
    Lifetime _alive;
};

}  // namespace pm
