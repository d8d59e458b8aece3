/*
 * Keeps cash-out reviews and their event history in SQLite behind one connection. Public methods
 * take the mutex and then run their statements; Submit() and Decide() also wrap their checks and
 * changes in Transaction(), so a review's change and its history event are committed together or
 * not at all. FindLocked() and AddEvent() take no lock, because their callers already hold the
 * mutex and it is not recursive. The constructor creates the file, sets up the connection and then
 * migrates the schema, in that order.
 */
#include "server/SqliteReviewStore.h"

#include "server/Migrations.h"
#include "server/StoreText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pm::rewardd {
namespace {

// The order is a contract with ReadReview(), which reads by index from 0 (id) to 11 (state). A
// column added in the middle shifts the indexes after it.
constexpr const char* kColumns =
    "id, time, device_id, game_id, account, email, currency, item, item_value, amount, achievement, state";

// SQLite gives its -wal and -shm files the main file's mode, so creating that one is enough.
const std::filesystem::path& CreatedPrivate(const std::filesystem::path& file) {
    // This name means an in-memory database to SQLite; without the early return a real file called
    // that would be created.
    if (file == ":memory:") return file;
    // O_EXCL makes an existing file fail with EEXIST, which is accepted below and leaves its mode
    // as it was. Other errors, such as a missing folder, throw.
    int fd = open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
    } else if (errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), file.string());
    }
    return file;
}

// Suits queries sure to yield one row, such as COUNT(*), which gives 0 when nothing matches.
int64_t Single(SqliteStatement statement) {
    statement.Step();
    return statement.ColumnInt64(0);
}

Review ReadReview(const SqliteStatement& row) {
    Review review;
    review.id = row.ColumnInt64(0);
    review.time = row.ColumnInt64(1);
    review.deviceId = row.ColumnText(2);
    review.gameId = row.ColumnText(3);
    review.account = row.ColumnText(4);
    review.email = row.ColumnText(5);
    review.currency = row.ColumnText(6);
    review.item = row.ColumnText(7);
    // Submit() binds the two values through NumberText(); this is the way back.
    review.itemValue = StoreText::ParseNumber(row.ColumnText(8));
    review.amount = StoreText::ParseNumber(row.ColumnText(9));
    review.achievement = row.ColumnText(10);
    review.state = row.ColumnText(11);
    return review;
}

}  // namespace

// A normal return commits, even when the result is a refusal; the refusing paths have changed no
// rows by then. The body must return a value, which is why the constructor's lambda ends with 0.
// Calls cannot nest, because SQLite rejects a BEGIN inside a transaction.
template <typename Body>
auto SqliteReviewStore::Transaction(Body body) {
    // IMMEDIATE takes the write lock first, so two processes on one file cannot both pass a check.
    _db.Execute("BEGIN IMMEDIATE");
    // BEGIN stays outside the try: if it fails there is no transaction to roll back.
    try {
        auto result = body();
        _db.Execute("COMMIT");
        return result;
    } catch (...) {
        _db.Execute("ROLLBACK");
        throw;
    }
}

SqliteReviewStore::SqliteReviewStore(const std::filesystem::path& file) : _db(CreatedPrivate(file), true) {
    // Milliseconds to wait for another connection's lock. Set first, so that the statements below
    // already wait instead of failing at once.
    _db.SetBusyTimeout(5000);
    _db.Execute("PRAGMA journal_mode=WAL");
    // In WAL mode this skips the sync at each commit: a power cut may lose the latest commits but
    // does not corrupt the file.
    _db.Execute("PRAGMA synchronous=NORMAL");
    // A setting of the connection, not of the file, so it is made at each opening.
    _db.Execute("PRAGMA foreign_keys=ON");
    _db.Execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    Transaction([&] {
        // Read inside the write transaction: of two processes starting together, the second waits
        // and then sees the versions the first recorded. MAX over an empty table is NULL, which
        // COALESCE turns into 0, so a new file gets each migration with a positive version.
        auto version = Single(_db.Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version"));
        for (const auto& migration : Migrations()) {
            // With version 2 recorded, migrations 1 and 2 are skipped and 3 is run.
            if (migration.version <= version) continue;
            for (const auto& statement : MigrationStatements(migration, SqlDialect::Sqlite)) {
                _db.Prepare(statement).Step();
            }
            _db.Prepare("INSERT INTO schema_version (version) VALUES (?)").Bind(1, migration.version).Step();
        }
        return 0;
    });
}

SubmitOutcome SqliteReviewStore::Submit(const Review& review, int64_t perDeviceHour) {
    std::lock_guard lock(_mutex);
    return Transaction([&] {
        SubmitOutcome outcome;
        auto recent = _db.Prepare("SELECT COUNT(*) FROM reviews WHERE device_id = ? AND time > ?");
        // The window is open at its old end: for a review at 10000, one stored at 6401 counts and
        // one at 6400 does not.
        recent.Bind(1, review.deviceId).Bind(2, review.time - 3600);
        // Counts reviews in any state, rejected ones included. With a limit of 3, three recent
        // reviews make the fourth request fail.
        if (Single(std::move(recent)) >= perDeviceHour) {
            outcome.refusal = StoreText::kTooMany;
            return outcome;
        }
        // Paid and rejected reviews do not block a new request for the same item and account.
        auto pending = _db.Prepare(
            "SELECT COUNT(*) FROM reviews WHERE device_id = ? AND currency = ? AND item = ? AND account = ?"
            " AND state IN ('waiting', 'approved')");
        pending.Bind(1, review.deviceId).Bind(2, review.currency).Bind(3, review.item).Bind(4, review.account);
        if (Single(std::move(pending)) > 0) {
            outcome.refusal = StoreText::kDuplicate;
            return outcome;
        }
        // The state is not listed, so the column's default supplies it.
        auto insert = _db.Prepare(
            "INSERT INTO reviews (time, device_id, game_id, account, email, currency, item, item_value, amount,"
            " achievement) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
        insert.Bind(1, review.time)
            .Bind(2, review.deviceId)
            .Bind(3, review.gameId)
            .Bind(4, review.account)
            .Bind(5, review.email)
            .Bind(6, review.currency)
            .Bind(7, review.item)
            .Bind(8, StoreText::NumberText(review.itemValue))
            .Bind(9, StoreText::NumberText(review.amount))
            .Bind(10, review.achievement);
        insert.Step();
        outcome.id = insert.ColumnInt64(0);
        // The first Step() delivered the id; this one runs the statement to its end, so it is not
        // still pending when the next write and the COMMIT follow.
        insert.Step();
        AddEvent(outcome.id, {review.time, StoreText::kGame, "submitted", ""});
        return outcome;
    });
}

void SqliteReviewStore::AddEvent(int64_t id, const ReviewEvent& event) {
    _db.Prepare("INSERT INTO review_events (review_id, time, operator, action, reason) VALUES (?, ?, ?, ?, ?)")
        .Bind(1, id)
        .Bind(2, event.time)
        .Bind(3, event.operatorName)
        .Bind(4, event.action)
        .Bind(5, event.reason)
        .Step();
}

std::optional<Review> SqliteReviewStore::FindLocked(int64_t id) {
    auto find = _db.Prepare(std::string("SELECT ") + kColumns + " FROM reviews WHERE id = ?");
    find.Bind(1, id);
    if (!find.Step()) return std::nullopt;
    return ReadReview(find);
}

std::optional<Review> SqliteReviewStore::Find(int64_t id) {
    std::lock_guard lock(_mutex);
    return FindLocked(id);
}

int64_t SqliteReviewStore::Count() {
    std::lock_guard lock(_mutex);
    return Single(_db.Prepare("SELECT COUNT(*) FROM reviews"));
}

ReviewPage SqliteReviewStore::List(const ReviewQuery& query) {
    std::lock_guard lock(_mutex);
    // Numbered parameters let one bound value serve both places it appears in, and let both
    // queries share the filter. The total therefore counts matches before LIMIT and OFFSET cut out
    // the page.
    const char* filter = " WHERE (?1 = '' OR state = ?1) AND (?2 = '' OR currency = ?2)";
    ReviewPage page;
    auto count = _db.Prepare(std::string("SELECT COUNT(*) FROM reviews") + filter);
    count.Bind(1, query.state).Bind(2, query.currency);
    page.total = Single(std::move(count));
    auto rows = _db.Prepare(std::string("SELECT ") + kColumns + " FROM reviews" + filter +
                            " ORDER BY id DESC LIMIT ?3 OFFSET ?4");
    rows.Bind(1, query.state).Bind(2, query.currency).Bind(3, StoreText::Limit(query.limit));
    rows.Bind(4, std::max<int64_t>(query.offset, 0));
    while (rows.Step()) page.reviews.push_back(ReadReview(rows));
    return page;
}

std::vector<ReviewEvent> SqliteReviewStore::History(int64_t id) {
    std::lock_guard lock(_mutex);
    // Ordering by id keeps events of the same second in the order they were added.
    auto rows = _db.Prepare("SELECT time, operator, action, reason FROM review_events WHERE review_id = ? ORDER BY id");
    rows.Bind(1, id);
    std::vector<ReviewEvent> events;
    while (rows.Step()) events.push_back({rows.ColumnInt64(0), rows.ColumnText(1), rows.ColumnText(2), rows.ColumnText(3)});
    return events;
}

DecisionOutcome SqliteReviewStore::Decide(int64_t id, const std::string& from, const std::string& to,
                                          const ReviewEvent& event) {
    std::lock_guard lock(_mutex);
    return Transaction([&] {
        // The state test is part of the UPDATE, so a decision applies once: if two operators
        // approve the same waiting review, the first changes one row and the second none.
        _db.Prepare("UPDATE reviews SET state = ? WHERE id = ? AND state = ?").Bind(1, to).Bind(2, id).Bind(3, from).Step();
        // Changes() has to be read before AddEvent(), whose INSERT would replace the count.
        // FindLocked() is used because Find() would lock the held mutex again.
        if (_db.Changes() != 1) return DecisionOutcome{false, StoreText::NotInState(id, FindLocked(id), from)};
        AddEvent(id, event);
        return DecisionOutcome{true, ""};
    });
}

std::vector<DayTotal> SqliteReviewStore::Totals() {
    std::lock_guard lock(_mutex);
    auto rows = _db.Prepare(StoreText::kTotalsQuery);
    std::vector<DayTotal> totals;
    while (rows.Step()) {
        // The indexes follow the select list of kTotalsQuery: day, currency, count, requested sum,
        // paid sum. The day is a whole number of days since the epoch, so 86399 falls in day 0 and
        // 86400 in day 1.
        totals.push_back({rows.ColumnInt64(0), rows.ColumnText(1), rows.ColumnInt64(2),
                          StoreText::ParseNumber(rows.ColumnText(3)), StoreText::ParseNumber(rows.ColumnText(4))});
    }
    return totals;
}

void SqliteReviewStore::Ping() {
    std::lock_guard lock(_mutex);
    Single(_db.Prepare("SELECT COUNT(*) FROM schema_version"));
}

}  // namespace pm::rewardd
