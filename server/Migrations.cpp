/*
 * Holds the schema as an ordered list of SQL steps written once with placeholders, and turns one
 * step into statements a given engine can run. A store walks Migrations(), skips the versions its
 * database already has, and passes the other steps to MigrationStatements. That fills in the
 * engine's types first and splits the text afterwards.
 */
#include "server/Migrations.h"

#include <sstream>

namespace pm::rewardd {
namespace {

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty: it would match everywhere and the loop would
// never end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

// Built on first use and shared by reference afterwards. PostgresReviewStore runs the steps in
// list order, so versions must ascend and a new step goes at the end with a higher number.
const std::vector<Migration>& Migrations() {
    // Step 1 is the table the first server made without a version, hence IF NOT EXISTS.
    static const std::vector<Migration> steps = {
        {1,
         "CREATE TABLE IF NOT EXISTS reviews ("
         " id {id},"
         " time BIGINT NOT NULL,"
         " device_id TEXT NOT NULL,"
         " game_id TEXT NOT NULL,"
         " account TEXT NOT NULL,"
         " email TEXT NOT NULL,"
         " currency TEXT NOT NULL,"
         " item TEXT NOT NULL,"
         " item_value {real} NOT NULL,"
         " amount {real} NOT NULL,"
         " achievement TEXT NOT NULL)"},
        {2,
         "ALTER TABLE reviews ADD COLUMN state TEXT NOT NULL DEFAULT 'waiting';"
         "CREATE INDEX reviews_device_time ON reviews (device_id, time)"},
        {3,
         "CREATE TABLE review_events ("
         " id {id},"
         " review_id BIGINT NOT NULL REFERENCES reviews (id),"
         " time BIGINT NOT NULL,"
         " operator TEXT NOT NULL,"
         " action TEXT NOT NULL,"
         " reason TEXT NOT NULL);"
         "CREATE INDEX review_events_review ON review_events (review_id, id);"
         "CREATE INDEX reviews_state ON reviews (state, id);"
         "CREATE INDEX reviews_currency ON reviews (currency, id)"},
        // Without it SQLite looks for a pending repeat through the currency index, scanning every review of it.
        {4, "CREATE INDEX reviews_repeat ON reviews (device_id, currency, item, account)"},
    };
    return steps;
}

std::vector<std::string> MigrationStatements(const Migration& migration, SqlDialect dialect) {
    std::string sql = migration.sql;
    bool sqlite = dialect == SqlDialect::Sqlite;
    ReplaceAll(sql, "{id}", sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    ReplaceAll(sql, "{real}", sqlite ? "REAL" : "DOUBLE PRECISION");
    std::vector<std::string> statements;
    std::stringstream parts(sql);
    // The split knows nothing of SQL quoting, so no step may hold a semicolon inside a literal.
    // Step 2 yields two statements, its ALTER TABLE and its CREATE INDEX.
    for (std::string statement; std::getline(parts, statement, ';');) {
        if (!statement.empty()) statements.push_back(statement);
    }
    return statements;
}

}  // namespace pm::rewardd
