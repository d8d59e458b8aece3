/*
 * Stores JSON documents as rows of one SQLite table, keyed by collection name and id. A write goes
 * into the _unsaved map first and then into the transaction of the current batch; the end of the
 * outermost batch commits it and empties the map. When saving fails the map keeps the writes,
 * reads lay them over the stored rows, and the next batch applies them again. A damaged file is
 * moved aside at opening, and a file that vanished while open is written again from the live
 * connection.
 */
#include "engine/io/DocumentStore.h"

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/WalJournal.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace pm {

// Statements prepared once and reused for as long as their connection lives. They refer to the
// documents table, so Connect must have created it first, and a new connection needs a new set.
struct DocumentStore::Statements {
    explicit Statements(SqliteDatabase& db)
        : find(db.Prepare("SELECT body FROM documents WHERE collection = ?1 AND id = ?2")),
          findAll(db.Prepare("SELECT id, body FROM documents WHERE collection = ?1 ORDER BY id")),
          update(db.Prepare("UPDATE documents SET body = ?3 WHERE collection = ?1 AND id = ?2")),
          upsert(db.Prepare("INSERT INTO documents (collection, id, body) VALUES (?1, ?2, ?3)"
                            " ON CONFLICT (collection, id) DO UPDATE SET body = excluded.body")),
          remove(db.Prepare("DELETE FROM documents WHERE collection = ?1 AND id = ?2")),
          nextId(db.Prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM documents WHERE collection = ?1")),
          exists(db.Prepare("SELECT 1 FROM documents WHERE collection = ?1 LIMIT 1")),
          names(db.Prepare("SELECT DISTINCT collection FROM documents ORDER BY collection")),
          drop(db.Prepare("DELETE FROM documents WHERE collection = ?1")),
          rename(db.Prepare("UPDATE documents SET collection = ?2 WHERE collection = ?1")),
          vacuumInto(db.Prepare("VACUUM INTO ?1")),
          begin(db.Prepare("BEGIN IMMEDIATE")),
          commit(db.Prepare("COMMIT")),
          rollback(db.Prepare("ROLLBACK")) {}

    SqliteStatement find, findAll, update, upsert, remove, nextId, exists, names, drop, rename;
    SqliteStatement vacuumInto, begin, commit, rollback;
};

namespace {

// Resets a statement when the operation that used it ends, so no read stays open between calls.
class Using {
public:
    // The reset on entry clears whatever an earlier use left behind, so binding starts from a
    // statement that is not running.
    explicit Using(SqliteStatement& s) : _s(s) { _s.Reset(); }
    ~Using() { _s.Reset(); }
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;
    SqliteStatement* operator->() { return &_s; }

private:
    SqliteStatement& _s;
};

bool IsDamage(int code) {
    // Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xff is 11, SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string ContextOf(std::string_view collection, DocumentId id) {
    return "document " + std::to_string(id) + " of collection \"" + std::string(collection) + "\"";
}

nlohmann::json ParseBody(const std::string& body, std::string_view collection, DocumentId id) {
    try {
        return nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        throw StoreError(ContextOf(collection, id) + " is not valid JSON: " + e.what());
    }
}

// Sets a connection up and makes sure the file is a sound, writable store. SqliteError on failure.
std::unique_ptr<SqliteDatabase> Connect(const std::filesystem::path& file) {
    // Before SQLite sees it: it would drop such a journal, and the changes in it, without a word.
    std::optional<std::string> refused;
    try {
        refused = WalJournal::RefusalReason(file);
    } catch (const std::system_error& e) {
        // Reported as an I/O error, which IsDamage does not match, so a file that merely could not
        // be examined is not moved aside.
        throw SqliteError(SQLITE_IOERR, e.what());
    }
    // Reported as corruption on purpose: Open then sets the store aside together with its journal,
    // which keeps the changes in it.
    if (refused) throw SqliteError(SQLITE_CORRUPT, *refused + ": " + file.string());
    auto db = std::make_unique<SqliteDatabase>(file, true);
    if (db->IsReadOnly()) throw SqliteError(SQLITE_READONLY, "the file is read-only: " + file.string());
    db->SetBusyTimeout(2000);
    auto mode = db->Prepare("PRAGMA journal_mode = WAL");
    if (!mode.Step() || mode.ColumnText(0) != "wal") {
        throw SqliteError(SQLITE_CANTOPEN, "cannot keep a write-ahead journal beside " + file.string());
    }
    mode.Reset();
    // With a write-ahead journal this skips the disk sync at each commit: a power cut can lose the
    // latest commits but does not corrupt the file.
    db->Execute("PRAGMA synchronous = NORMAL");
    auto check = db->Prepare("PRAGMA quick_check");
    if (!check.Step() || check.ColumnText(0) != "ok") {
        throw SqliteError(SQLITE_CORRUPT, "integrity check failed: " + file.string());
    }
    check.Reset();
    db->Execute(
        "CREATE TABLE IF NOT EXISTS documents ("
        " collection TEXT NOT NULL, id INTEGER NOT NULL, body TEXT NOT NULL,"
        " PRIMARY KEY (collection, id))");
    return db;
}

// Moves a damaged store and its journal files out of the way; returns where the store went.
std::filesystem::path SetAside(const std::filesystem::path& file) {
    std::filesystem::path aside = Files::KeepAside(file);
    // SQLite finds these files by the store's name. Left behind, they would sit beside the fresh
    // store, and the damaged one would lose the changes in its journal.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file.string() + suffix;
        if (std::filesystem::exists(side)) std::filesystem::rename(side, aside.string() + suffix);
    }
    return aside;
}

}  // namespace

DocumentStore::DocumentStore(std::filesystem::path file) : _path(std::move(file)) {
    Open();
    // Taken after Open, which may have created the file or replaced a damaged one.
    _identity = IdentityOf(_path);
}

DocumentStore::~DocumentStore() {
    if (_unsaved.empty()) return;
    try {
        // The last chance for writes that failed earlier. Exceptions are caught because none may
        // leave a destructor.
        if (RetryUnsaved()) return;
    } catch (const std::exception& e) {
        Log::Error("Data store: last save of {} failed: {}", _path.string(), e.what());
    }
    Log::Error("Data store: {} documents could not be saved to {}", _unsaved.size(), _path.string());
}

void DocumentStore::Open() {
    try {
        _db = Connect(_path);
    } catch (const SqliteError& e) {
        // Only damage justifies starting over; a locked, read-only or unreachable store throws, so
        // its contents are not swapped for an empty one.
        if (!IsDamage(e.Code())) {
            throw StoreError("cannot open the store " + _path.string() +
                             " for writing (is its folder missing or read-only?): " + e.what());
        }
        _db.reset();
        std::filesystem::path aside;
        try {
            aside = SetAside(_path);
        } catch (const std::filesystem::filesystem_error& moveError) {
            throw StoreError("the store " + _path.string() + " is damaged and cannot be moved aside: " +
                             moveError.what());
        }
        Log::Error("Data store {} is damaged ({}); kept it as {} and started a fresh store", _path.string(),
                   e.what(), aside.string());
        try {
            _db = Connect(_path);
        } catch (const SqliteError& again) {
            throw StoreError("cannot create a fresh store " + _path.string() + ": " + again.what());
        }
    }
    _statements = std::make_unique<Statements>(*_db);
}

DocumentId DocumentStore::KeyOf(const nlohmann::json& document) {
    if (!document.is_object()) throw StoreError("a document must be a JSON object");
    auto it = document.find(kIdField);
    if (it == document.end()) throw StoreError("the document has no \"Id\"");
    // A JSON number written as 5.0 is a float and is refused here, as is the string "5".
    if (!it->is_number_integer()) throw StoreError("the document's \"Id\" is not an integer");
    // Read as 64 bits so that the range check sees the value before it is narrowed; a direct
    // conversion could wrap it onto another document's key.
    auto value = it->get<int64_t>();
    if (value < std::numeric_limits<DocumentId>::min() || value > std::numeric_limits<DocumentId>::max()) {
        throw StoreError("the document's \"Id\" does not fit 32 bits");
    }
    return static_cast<DocumentId>(value);
}

DocumentStore::Batch::Batch(DocumentStore& store) : _store(store) { _store.BeginBatch(); }

// Leaving the scope by an exception ends the batch in the same way, so writes recorded before the
// throw are still committed.
DocumentStore::Batch::~Batch() { _store.EndBatch(); }

void DocumentStore::BeginBatch() {
    // Batches nest, and only the outermost opens a transaction. Insert holds a batch while Record
    // opens a second, which just raises the depth from 1 to 2.
    if (_batchDepth++ > 0) return;
    _batchFailure.clear();
    try {
        // BEGIN IMMEDIATE takes the write lock now, so a store locked by another connection shows
        // up here and not halfway through the batch.
        Using(_statements->begin)->Step();
        _inTransaction = true;
        // What did not land before lands with this batch, so older and newer writes never part.
        for (const auto& [key, write] : _unsaved) Apply(write);
    } catch (const SqliteError& e) {
        Abandon(e.what());
    }
}

void DocumentStore::EndBatch() {
    if (--_batchDepth > 0) return;
    if (_inTransaction) {
        try {
            Using(_statements->commit)->Step();
            _inTransaction = false;
        } catch (const SqliteError& e) {
            Abandon(e.what());
        }
    }
    if (_unsaved.empty() && !_saveFailure) return Landed();
    // A batch that failed reports its own reason before the check of the file's identity.
    if (!_batchFailure.empty()) return Failed(_batchFailure);
    // A file unlinked or moved away takes every write into a file nobody will open again.
    if (IdentityOf(_path) != _identity) return Failed("the file is gone (was its folder removed or moved?)");
    Landed();
}

void DocumentStore::Apply(const Write& write) {
    // Inserts use the upsert because a write can be applied twice: one committed to an unlinked
    // file is copied by PutBack and then replayed from _unsaved.
    Using s(write.insert ? _statements->upsert : _statements->update);
    s->Bind(1, write.collection).Bind(2, write.id).Bind(3, write.body);
    s->Step();
}

// Returns false only for an update whose document is found not to exist. True means the write was
// accepted, not that it is on disk; _saveFailure and WhenSaved tell about that.
bool DocumentStore::Record(Write write) {
    Batch batch(*this);
    WriteKey key{write.collection, write.id};
    auto earlier = _unsaved.find(key);
    if (earlier != _unsaved.end()) {
        // Once an insert, always an insert until it lands: if inserting document 7 failed and it
        // is then updated, a plain UPDATE would match no row and the document would be lost.
        write.insert = write.insert || earlier->second.insert;
    } else if (!write.insert && !_inTransaction) {
        // Without a transaction to ask, the stored documents still answer whether this one exists.
        try {
            // When even this lookup fails, the write is kept rather than refused.
            Using s(_statements->find);
            s->Bind(1, write.collection).Bind(2, write.id);
            if (!s->Step()) return false;
        } catch (const SqliteError&) {
        }
    }
    // Kept before it is applied, so a failure in Apply or in the later commit still leaves it for
    // the next batch.
    Write& slot = _unsaved[key] = std::move(write);
    if (!_inTransaction) return true;
    try {
        Apply(slot);
        // No row changed and no earlier write was pending, so the document does not exist. The
        // entry must go, or reads would show a document that was never inserted.
        if (!slot.insert && _db->Changes() == 0 && earlier == _unsaved.end()) {
            _unsaved.erase(key);
            return false;
        }
    } catch (const SqliteError& e) {
        Abandon(e.what());
    }
    return true;
}

const DocumentStore::Write* DocumentStore::UnsavedOf(std::string_view collection, DocumentId id) const {
    auto it = _unsaved.find(WriteKey{std::string(collection), id});
    return it == _unsaved.end() ? nullptr : &it->second;
}

// Rolls back the transaction but leaves _unsaved alone, which is how the recorded writes survive.
// The first reason is kept, since later errors tend to follow from it.
void DocumentStore::Abandon(const std::string& reason) {
    if (_batchFailure.empty()) _batchFailure = reason;
    if (!_inTransaction) return;
    // With the flag down, further calls to Record in this batch only collect their writes and do
    // not touch the database.
    _inTransaction = false;
    try {
        Using(_statements->rollback)->Step();
    } catch (const SqliteError&) {
        // SQLite may have rolled back by itself after a full disk or an I/O error.
    }
}

void DocumentStore::Landed() {
    // Whatever is left in the map was applied in the transaction just committed, either replayed
    // by BeginBatch or written by Record.
    _unsaved.clear();
    if (_saveFailure) {
        _saveFailure.reset();
        Log::Info("Data store: saving to {} works again", _path.string());
        if (_saveListener) _saveListener(_saveFailure);
    }
    // The list is emptied before the actions run, because an action may call WhenSaved again and
    // must not grow the vector being walked.
    auto actions = std::exchange(_whenSaved, {});
    for (auto& action : actions) action();
}

void DocumentStore::Failed(const std::string& reason) {
    std::string message = "cannot save to " + _path.string() + ": " + reason;
    // The same failure repeated by batch after batch is logged and announced once; a different
    // reason counts as news.
    if (_saveFailure == message) return;
    _saveFailure = message;
    Log::Error("Data store: {} ({} documents kept to write again)", message, _unsaved.size());
    if (_saveListener) _saveListener(_saveFailure);
}

// Device and inode number together name the file itself, whatever its path. A file recreated or
// moved into the same path is therefore told apart from the one the connection holds open.
std::optional<DocumentStore::FileIdentity> DocumentStore::IdentityOf(const std::filesystem::path& file) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// Makes sure the path leads to the file that is open, writing it anew if it vanished. An unlinked
// file stays readable through its open connection, which is what makes the copy possible.
bool DocumentStore::PutBack() {
    if (IdentityOf(_path) == _identity) return true;
    std::error_code ec;
    // Something else at the path is left untouched, and a check that fails counts the same as a
    // file being there.
    if (std::filesystem::exists(_path, ec) || ec) {
        Failed("another file has taken its place");
        return false;
    }
    try {
        std::filesystem::create_directories(_path.parent_path());
        {
            // The inner scope resets this statement before the set it belongs to is destroyed
            // below.
            Using copy(_statements->vacuumInto);
            copy->Bind(1, _path.string());
            copy->Step();
        }
        // Opened into a local first: if this throws, the old connection and its statements stay in
        // use.
        auto db = Connect(_path);
        // The statements belong to the old connection, so they have to go before it is closed.
        _statements.reset();
        _db = std::move(db);
        _statements = std::make_unique<Statements>(*_db);
        _identity = IdentityOf(_path);
    } catch (const std::exception& e) {
        Failed(std::string("cannot write the file again: ") + e.what());
        return false;
    }
    Log::Info("Data store: wrote {} again from the open store", _path.string());
    return true;
}

bool DocumentStore::RetryUnsaved() {
    if (_unsaved.empty() && !_saveFailure) return true;
    // VACUUM INTO cannot run inside a transaction, so nothing is retried while a batch is open.
    if (_batchDepth > 0 || !PutBack()) return false;
    { Batch batch(*this); }
    // The empty batch is enough: opening it replays _unsaved, and closing it commits and updates
    // _saveFailure.
    return !_saveFailure;
}

void DocumentStore::WhenSaved(std::function<void()> action) {
    // Runs the action at once when nothing is pending; otherwise it waits for Landed, which inside
    // a batch means after the outermost commit.
    if (_batchDepth == 0 && _unsaved.empty() && !_saveFailure) {
        action();
        return;
    }
    _whenSaved.push_back(std::move(action));
}

std::optional<nlohmann::json> DocumentStore::Find(std::string_view collection, DocumentId id) {
    // A pending write is newer than the stored row, so it wins.
    if (const Write* write = UnsavedOf(collection, id)) return ParseBody(write->body, collection, id);
    Using s(_statements->find);
    s->Bind(1, collection).Bind(2, id);
    if (!s->Step()) return std::nullopt;
    return ParseBody(s->ColumnText(0), collection, id);
}

std::vector<nlohmann::json> DocumentStore::FindAll(std::string_view collection) {
    // The map merges both sources by id and keeps them in order: stored rows 1 and 3 with a
    // pending write for 2 come out as 1, 2, 3, and a pending body replaces a stored one.
    std::map<DocumentId, std::string> bodies;
    {
        Using s(_statements->findAll);
        s->Bind(1, collection);
        while (s->Step()) bodies[static_cast<DocumentId>(s->ColumnInt64(0))] = s->ColumnText(1);
    }
    for (const auto& [key, write] : _unsaved)
        if (key.first == collection) bodies[key.second] = write.body;
    std::vector<nlohmann::json> documents;
    for (const auto& [id, body] : bodies) documents.push_back(ParseBody(body, collection, id));
    return documents;
}

// One above the highest key, stored or pending: with 4 stored and 9 pending the result is 10, and
// an empty collection starts at 1. Gaps are not filled.
DocumentId DocumentStore::NextId(std::string_view collection) {
    int64_t next = 1;
    {
        Using s(_statements->nextId);
        s->Bind(1, collection);
        s->Step();
        next = s->ColumnInt64(0);
    }
    for (const auto& [key, write] : _unsaved)
        if (key.first == collection) next = std::max<int64_t>(next, int64_t{key.second} + 1);
    // The sum is made in 64 bits, so one past the largest key can be seen here instead of wrapping
    // around.
    if (next > std::numeric_limits<DocumentId>::max()) {
        throw StoreError("no free key left in collection \"" + std::string(collection) + "\"");
    }
    return static_cast<DocumentId>(next);
}

DocumentId DocumentStore::Insert(std::string_view collection, nlohmann::json document) {
    if (!document.is_object()) throw StoreError("a document must be a JSON object");
    // One batch spans choosing the key, checking it and writing, so no other connection can take
    // the key in between while the transaction holds.
    Batch batch(*this);
    if (!document.contains(kIdField)) document[kIdField] = NextId(collection);
    DocumentId id = KeyOf(document);
    // Find also sees pending writes, so a key taken by an insert that has not landed yet counts as
    // taken. The upsert would otherwise replace that document silently.
    if (Find(collection, id)) throw StoreError(ContextOf(collection, id) + " already exists");
    Record(Write{std::string(collection), id, document.dump(), true});
    return id;
}

bool DocumentStore::Update(std::string_view collection, const nlohmann::json& document) {
    DocumentId id = KeyOf(document);
    return Record(Write{std::string(collection), id, document.dump(), false});
}

bool DocumentStore::Delete(std::string_view collection, DocumentId id) {
    Batch batch(*this);
    // An entry left here would still be returned by Find for the rest of an enclosing batch.
    bool unsaved = _unsaved.erase(WriteKey{std::string(collection), id}) > 0;
    // _unsaved holds bodies to write and has no form for a removal, so a delete cannot be kept for
    // later and throws instead.
    if (!_inTransaction) throw StoreError("cannot delete " + ContextOf(collection, id) + ": " + _batchFailure);
    Using s(_statements->remove);
    s->Bind(1, collection).Bind(2, id);
    s->Step();
    return _db->Changes() == 1 || unsaved;
}

bool DocumentStore::CollectionExists(std::string_view name) {
    // A collection is no more than the documents that carry its name; one whose documents are all
    // pending exists too.
    for (const auto& [key, write] : _unsaved)
        if (key.first == name) return true;
    Using s(_statements->exists);
    s->Bind(1, name);
    return s->Step();
}

std::vector<std::string> DocumentStore::CollectionNames() {
    // The set removes names found both in the table and among the pending writes, and returns them
    // sorted.
    std::set<std::string> names;
    {
        Using s(_statements->names);
        while (s->Step()) names.insert(s->ColumnText(0));
    }
    for (const auto& [key, write] : _unsaved) names.insert(key.first);
    return {names.begin(), names.end()};
}

bool DocumentStore::DropCollection(std::string_view name) {
    Batch batch(*this);
    size_t unsaved = std::erase_if(_unsaved, [name](const auto& entry) { return entry.first.first == name; });
    // As with Delete, a drop cannot be queued for a later batch.
    if (!_inTransaction) throw StoreError("cannot drop collection \"" + std::string(name) + "\": " + _batchFailure);
    Using s(_statements->drop);
    s->Bind(1, name);
    s->Step();
    return _db->Changes() > 0 || unsaved > 0;
}

bool DocumentStore::RenameCollection(std::string_view oldName, std::string_view newName) {
    Batch batch(*this);
    // Moving into an existing collection could bring two documents with the same id under one
    // primary key, so a taken name is refused.
    if (!CollectionExists(oldName) || CollectionExists(newName)) return false;
    if (!_inTransaction) throw StoreError("cannot rename collection \"" + std::string(oldName) + "\": " + _batchFailure);
    // The collection name is part of the map's key, which cannot change in place, so the entries
    // are rebuilt here and merged back after the loop.
    std::map<WriteKey, Write> renamed;
    for (auto it = _unsaved.begin(); it != _unsaved.end();) {
        if (it->first.first != oldName) {
            ++it;
            continue;
        }
        Write write = std::move(it->second);
        write.collection = std::string(newName);
        renamed.emplace(WriteKey{write.collection, write.id}, std::move(write));
        it = _unsaved.erase(it);
    }
    _unsaved.merge(renamed);
    // Pending writes were applied under the old name when the batch opened, so this one UPDATE
    // moves their rows as well.
    Using s(_statements->rename);
    s->Bind(1, oldName).Bind(2, newName);
    s->Step();
    return true;
}

}  // namespace pm
