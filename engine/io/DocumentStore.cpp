#include "engine/io/DocumentStore.h"

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/WalJournal.h"

#include <sqlite3.h>

#include <limits>
#include <system_error>

namespace pm {

struct DocumentStore::Statements {
    explicit Statements(SqliteDatabase& db)
        : find(db.Prepare("SELECT body FROM documents WHERE collection = ?1 AND id = ?2")),
          findAll(db.Prepare("SELECT id, body FROM documents WHERE collection = ?1 ORDER BY id")),
          insert(db.Prepare("INSERT INTO documents (collection, id, body) VALUES (?1, ?2, ?3)")),
          update(db.Prepare("UPDATE documents SET body = ?3 WHERE collection = ?1 AND id = ?2")),
          remove(db.Prepare("DELETE FROM documents WHERE collection = ?1 AND id = ?2")),
          nextId(db.Prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM documents WHERE collection = ?1")),
          exists(db.Prepare("SELECT 1 FROM documents WHERE collection = ?1 LIMIT 1")),
          names(db.Prepare("SELECT DISTINCT collection FROM documents ORDER BY collection")),
          drop(db.Prepare("DELETE FROM documents WHERE collection = ?1")),
          rename(db.Prepare("UPDATE documents SET collection = ?2 WHERE collection = ?1")),
          begin(db.Prepare("BEGIN IMMEDIATE")),
          commit(db.Prepare("COMMIT")),
          rollback(db.Prepare("ROLLBACK")) {}

    SqliteStatement find, findAll, insert, update, remove, nextId, exists, names, drop, rename;
    SqliteStatement begin, commit, rollback;
};

namespace {

// Resets a statement when the operation that used it ends, so no read stays open between calls.
class Using {
public:
    explicit Using(SqliteStatement& s) : _s(s) { _s.Reset(); }
    ~Using() { _s.Reset(); }
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;
    SqliteStatement* operator->() { return &_s; }

private:
    SqliteStatement& _s;
};

// One explicit transaction; rolled back unless committed.
class Transaction {
public:
    Transaction(SqliteStatement& begin, SqliteStatement& commit, SqliteStatement& rollback)
        : _commit(commit), _rollback(rollback) {
        Using(begin)->Step();
    }
    ~Transaction() {
        if (_done) return;
        try {
            Using(_rollback)->Step();
        } catch (const SqliteError& e) {
            Log::Error("Data store rollback failed: {}", e.what());
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        Using(_commit)->Step();
        _done = true;
    }

private:
    SqliteStatement& _commit;
    SqliteStatement& _rollback;
    bool _done = false;
};

bool IsDamage(int code) {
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
        throw SqliteError(SQLITE_IOERR, e.what());
    }
    if (refused) throw SqliteError(SQLITE_CORRUPT, *refused + ": " + file.string());
    auto db = std::make_unique<SqliteDatabase>(file, true);
    if (db->IsReadOnly()) throw SqliteError(SQLITE_READONLY, "the file is read-only: " + file.string());
    db->SetBusyTimeout(2000);
    auto mode = db->Prepare("PRAGMA journal_mode = WAL");
    if (!mode.Step() || mode.ColumnText(0) != "wal") {
        throw SqliteError(SQLITE_CANTOPEN, "cannot keep a write-ahead journal beside " + file.string());
    }
    mode.Reset();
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
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file.string() + suffix;
        if (std::filesystem::exists(side)) std::filesystem::rename(side, aside.string() + suffix);
    }
    return aside;
}

}  // namespace

DocumentStore::DocumentStore(std::filesystem::path file) : _path(std::move(file)) { Open(); }

DocumentStore::~DocumentStore() = default;

void DocumentStore::Open() {
    try {
        _db = Connect(_path);
    } catch (const SqliteError& e) {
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
    if (!it->is_number_integer()) throw StoreError("the document's \"Id\" is not an integer");
    auto value = it->get<int64_t>();
    if (value < std::numeric_limits<DocumentId>::min() || value > std::numeric_limits<DocumentId>::max()) {
        throw StoreError("the document's \"Id\" does not fit 32 bits");
    }
    return static_cast<DocumentId>(value);
}

std::optional<nlohmann::json> DocumentStore::Find(std::string_view collection, DocumentId id) {
    Using s(_statements->find);
    s->Bind(1, collection).Bind(2, id);
    if (!s->Step()) return std::nullopt;
    return ParseBody(s->ColumnText(0), collection, id);
}

std::vector<nlohmann::json> DocumentStore::FindAll(std::string_view collection) {
    Using s(_statements->findAll);
    s->Bind(1, collection);
    std::vector<nlohmann::json> documents;
    while (s->Step()) {
        documents.push_back(ParseBody(s->ColumnText(1), collection, static_cast<DocumentId>(s->ColumnInt64(0))));
    }
    return documents;
}

DocumentId DocumentStore::NextId(std::string_view collection) {
    Using s(_statements->nextId);
    s->Bind(1, collection);
    s->Step();
    int64_t next = s->ColumnInt64(0);
    if (next > std::numeric_limits<DocumentId>::max()) {
        throw StoreError("no free key left in collection \"" + std::string(collection) + "\"");
    }
    return static_cast<DocumentId>(next);
}

DocumentId DocumentStore::Insert(std::string_view collection, nlohmann::json document) {
    if (!document.is_object()) throw StoreError("a document must be a JSON object");
    Transaction transaction(_statements->begin, _statements->commit, _statements->rollback);
    if (!document.contains(kIdField)) document[kIdField] = NextId(collection);
    DocumentId id = KeyOf(document);
    {
        Using s(_statements->insert);
        s->Bind(1, collection).Bind(2, id).Bind(3, document.dump());
        try {
            s->Step();
        } catch (const SqliteError& e) {
            if ((e.Code() & 0xff) == SQLITE_CONSTRAINT) throw StoreError(ContextOf(collection, id) + " already exists");
            throw;
        }
    }
    transaction.Commit();
    return id;
}

bool DocumentStore::Update(std::string_view collection, const nlohmann::json& document) {
    DocumentId id = KeyOf(document);
    Using s(_statements->update);
    s->Bind(1, collection).Bind(2, id).Bind(3, document.dump());
    s->Step();
    return _db->Changes() == 1;
}

bool DocumentStore::Delete(std::string_view collection, DocumentId id) {
    Using s(_statements->remove);
    s->Bind(1, collection).Bind(2, id);
    s->Step();
    return _db->Changes() == 1;
}

bool DocumentStore::CollectionExists(std::string_view name) {
    Using s(_statements->exists);
    s->Bind(1, name);
    return s->Step();
}

std::vector<std::string> DocumentStore::CollectionNames() {
    Using s(_statements->names);
    std::vector<std::string> names;
    while (s->Step()) names.push_back(s->ColumnText(0));
    return names;
}

bool DocumentStore::DropCollection(std::string_view name) {
    Using s(_statements->drop);
    s->Bind(1, name);
    s->Step();
    return _db->Changes() > 0;
}

bool DocumentStore::RenameCollection(std::string_view oldName, std::string_view newName) {
    Transaction transaction(_statements->begin, _statements->commit, _statements->rollback);
    if (!CollectionExists(oldName) || CollectionExists(newName)) return false;
    {
        Using s(_statements->rename);
        s->Bind(1, oldName).Bind(2, newName);
        s->Step();
    }
    transaction.Commit();
    return true;
}

}  // namespace pm
