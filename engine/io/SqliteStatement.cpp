/*
 * Owns one prepared statement through its cycle: bind parameters, step through the rows, read
 * columns while a row is ready, then reset for another run. Failed binds and steps end in Fail,
 * which throws with the connection's message and the SQL text. A moved-from statement holds null,
 * which finalizing ignores.
 */
#include "engine/io/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

namespace pm {

SqliteStatement::~SqliteStatement() { sqlite3_finalize(_statement); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : _db(other._db), _statement(std::exchange(other._statement, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(_statement);
        _db = other._db;
        _statement = std::exchange(other._statement, nullptr);
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    int rc = sqlite3_bind_text64(_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) Fail(rc);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
    int rc = sqlite3_bind_int64(_statement, index, value);
    if (rc != SQLITE_OK) Fail(rc);
    return *this;
}

bool SqliteStatement::Step() {
    int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(sqlite3_extended_errcode(_db));
}

int64_t SqliteStatement::ColumnInt64(int column) const { return sqlite3_column_int64(_statement, column); }

std::string SqliteStatement::ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    // SQL NULL reads as an empty text.
    if (!text) return {};
    // The byte count is asked after the text, since converting a column to text can change its
    // length.
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(_statement, column)));
}

void SqliteStatement::Reset() {
    sqlite3_reset(_statement);
    // A reset alone keeps the old parameters; cleared ones read as NULL until bound again.
    sqlite3_clear_bindings(_statement);
}

void SqliteStatement::Fail(int code) const {
    throw SqliteError(code, std::string(sqlite3_errmsg(_db)) + " (in: " + sqlite3_sql(_statement) + ")");
}

}  // namespace pm
