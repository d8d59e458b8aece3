/*
 * Opens one SQLite connection, runs fixed SQL on it and prepares statements from it; a failed
 * open, run or prepare becomes an SqliteError with SQLite's code and message. Prepared statements
 * keep the raw connection pointer, so they must be destroyed before this object.
 */
#include "engine/io/SqliteDatabase.h"

#include <sqlite3.h>

namespace pm {

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, bool create) {
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(file.c_str(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the error, so it is read before
        // the close; a null handle leaves just the result code.
        std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        int code = _db ? sqlite3_extended_errcode(_db) : rc;
        sqlite3_close(_db);
        _db = nullptr;
        throw SqliteError(code, message + ": " + file.string());
    }
    sqlite3_extended_result_codes(_db, 1);
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(_db); }

void SqliteDatabase::Execute(const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        // SQLite allocated this text, so it is freed here once copied.
        sqlite3_free(error);
        throw SqliteError(sqlite3_extended_errcode(_db), message + " (in: " + sql + ")");
    }
}

SqliteStatement SqliteDatabase::Prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    // The length is passed because a string_view need not end in a zero byte.
    int rc = sqlite3_prepare_v3(_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                                nullptr);
    if (rc != SQLITE_OK) {
        throw SqliteError(sqlite3_extended_errcode(_db), std::string(sqlite3_errmsg(_db)) + " (in: " +
                                                             std::string(sql) + ")");
    }
    return SqliteStatement(_db, statement);
}

int SqliteDatabase::Changes() const { return sqlite3_changes(_db); }

bool SqliteDatabase::IsReadOnly() const { return sqlite3_db_readonly(_db, "main") == 1; }

void SqliteDatabase::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(_db, milliseconds); }

}  // namespace pm
