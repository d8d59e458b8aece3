#pragma once
// The review store's schema, as numbered steps shared by every storage engine.
#include <string>
#include <vector>

namespace pm::rewardd {

enum class SqlDialect { Sqlite, Postgres };

struct Migration {
    int version;
    // Statements separated by ";"; "{id}" and "{real}" stand for the engine's own column types.
    const char* sql;
};

const std::vector<Migration>& Migrations();

// The migration's statements with the dialect's types filled in.
std::vector<std::string> MigrationStatements(const Migration& migration, SqlDialect dialect);

}  // namespace pm::rewardd
