#pragma once
// A prepared SQLite statement with bound parameters; an SqliteError carries SQLite's result code.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pm {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), _code(code) {}
    // The extended result code; `Code() & 0xff` is the primary one.
    int Code() const { return _code; }

private:
    int _code;
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : _db(db), _statement(statement) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1, as in SQLite. Text is copied, so the argument may go away.
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& Bind(int index, int64_t value);

    // Runs to the next row: true when a row is ready, false when done. Throws SqliteError.
    bool Step();
    int64_t ColumnInt64(int column) const;
    std::string ColumnText(int column) const;

    // Ready to run again with fresh parameters; ends the statement's read of the database.
    void Reset();

private:
    [[noreturn]] void Fail(int code) const;

    sqlite3* _db;
    sqlite3_stmt* _statement;
};

}  // namespace pm
