#pragma once
// A thin owner of one SQLite connection; statements are prepared from it (see SqliteStatement).
#include "engine/io/SqliteStatement.h"

#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;

namespace pm {

class SqliteDatabase {
public:
    // Opens (and, with create, makes) the file read-write. Throws SqliteError.
    SqliteDatabase(const std::filesystem::path& file, bool create);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Only for fixed statements: values always go through Prepare and bound parameters.
    void Execute(const char* sql);
    SqliteStatement Prepare(std::string_view sql);

    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;
    // True when SQLite opened the file read-only although read-write was asked for.
    bool IsReadOnly() const;
    void SetBusyTimeout(int milliseconds);

private:
    sqlite3* _db = nullptr;
};

}  // namespace pm
