/*
 * Chooses the storage engine from the location's prefix, matched case-sensitively: a PostgreSQL
 * URI opens the shared store, anything else goes to SQLite unchanged.
 */
#include "server/PostgresReviewStore.h"
#include "server/ReviewStore.h"
#include "server/SqliteReviewStore.h"

namespace pm::rewardd {

std::unique_ptr<ReviewStore> OpenReviewStore(const std::string& location) {
    if (location.starts_with("postgresql://") || location.starts_with("postgres://")) {
        return std::make_unique<PostgresReviewStore>(location);
    }
    return std::make_unique<SqliteReviewStore>(location);
}

}  // namespace pm::rewardd
