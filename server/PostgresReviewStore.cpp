/*
 * Implements the review store over a fixed pool of libpq connections. Each public operation takes
 * a Lease, which borrows one connection and returns it on every way out, and sends its SQL through
 * Run, which turns a failed statement into an exception. Submit and Decide wrap their steps in
 * InTransaction so that a review's state and its event history change together. The pool's lists
 * are shared between threads under the mutex; coordination between processes is left to locks in
 * the database. The constructor migrates the schema before any operation can run.
 */
#include "server/PostgresReviewStore.h"

#include "server/Migrations.h"
#include "server/StoreText.h"

#include <libpq-fe.h>

#include <memory>

namespace pm::rewardd {
namespace {

// Any constant shared by every process: the key of the lock that serialises migrations.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7262013)";
// ReadReview picks columns by position, so this order and its indices 0 to 11 must change
// together.
constexpr const char* kColumns =
    "id, time, device_id, game_id, account, email, currency, item, item_value, amount, achievement, state";

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// One statement with text parameters; throws PostgresError with the server's message.
ResultPtr Run(PGconn* connection, const std::string& sql, const std::vector<std::string>& params = {}) {
    // These pointers reach into params, which must stay alive and unchanged until the call
    // returns.
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p.c_str());
    // The null type list lets the server infer each parameter's type from the SQL, and the final 0
    // asks for results as text, which is what Text and Integer expect.
    ResultPtr result(PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                  nullptr, nullptr, 0),
                     &PQclear);
    auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw PostgresError(std::string("PostgreSQL: ") + PQerrorMessage(connection));
    }
    return result;
}

std::string Text(const PGresult* result, int row, int column) { return PQgetvalue(result, row, column); }
int64_t Integer(const PGresult* result, int row, int column) { return std::stoll(Text(result, row, column)); }

Review ReadReview(const PGresult* result, int row) {
    Review review;
    review.id = Integer(result, row, 0);
    review.time = Integer(result, row, 1);
    review.deviceId = Text(result, row, 2);
    review.gameId = Text(result, row, 3);
    review.account = Text(result, row, 4);
    review.email = Text(result, row, 5);
    review.currency = Text(result, row, 6);
    review.item = Text(result, row, 7);
    review.itemValue = StoreText::ParseNumber(Text(result, row, 8));
    review.amount = StoreText::ParseNumber(Text(result, row, 9));
    review.achievement = Text(result, row, 10);
    review.state = Text(result, row, 11);
    return review;
}

// Takes a connection instead of a Lease so that Decide can call it inside its own transaction. A
// second Lease there could wait forever when the pool is used up.
std::optional<Review> FindOn(PGconn* connection, int64_t id) {
    auto result = Run(connection, std::string("SELECT ") + kColumns + " FROM reviews WHERE id = $1", {std::to_string(id)});
    if (PQntuples(result.get()) == 0) return std::nullopt;
    return ReadReview(result.get(), 0);
}

// Runs body between BEGIN and COMMIT on the connection, rolling back when it throws.
template <typename Body>
auto InTransaction(PGconn* connection, Body body) {
    Run(connection, "BEGIN");
    try {
        // The result is handed on only after COMMIT succeeds. An early return from the body, such
        // as a refusal in Submit, still commits and thereby releases the transaction's locks.
        auto result = body();
        Run(connection, "COMMIT");
        return result;
    } catch (...) {
        // A broken connection cannot roll back; it is reset before its next use.
        PQclear(PQexec(connection, "ROLLBACK"));
        throw;
    }
}

// Opens no transaction of its own: callers run it inside theirs, so an event is never stored
// without the change it records.
void AddEvent(PGconn* connection, int64_t id, const ReviewEvent& event) {
    Run(connection, "INSERT INTO review_events (review_id, time, operator, action, reason) VALUES ($1, $2, $3, $4, $5)",
        {std::to_string(id), std::to_string(event.time), event.operatorName, event.action, event.reason});
}

}  // namespace

// A connection taken from the pool for one operation.
class PostgresReviewStore::Lease {
public:
    // May block until another thread returns a connection, so an operation should hold one Lease
    // at a time.
    explicit Lease(PostgresReviewStore& store) : _store(store), _connection(store.Acquire()) {}
    ~Lease() { _store.Release(_connection); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PGconn* operator*() const { return _connection; }

private:
    PostgresReviewStore& _store;
    PGconn* _connection;
};

PostgresReviewStore::PostgresReviewStore(const std::string& uri, size_t connections) {
    try {
        // At least one connection is made even when 0 is asked for, since Acquire would otherwise
        // wait forever.
        for (size_t i = 0; i < std::max<size_t>(connections, 1); ++i) {
            auto* connection = PQconnectdb(uri.c_str());
            // Recorded before the status check because libpq returns an object even for a failed
            // connection, and it too must be passed to PQfinish.
            _all.push_back(connection);
            if (PQstatus(connection) != CONNECTION_OK) {
                throw PostgresError(std::string("PostgreSQL: cannot connect: ") + PQerrorMessage(connection));
            }
            // Notices ("already exists, skipping") would go to stderr outside the one-line-per-request log.
            PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
            _idle.push_back(connection);
        }
        Lease lease(*this);
        InTransaction(*lease, [&] {
            // Taken before the version is read: a second process starting at the same time waits
            // here, then reads the version the first one committed and finds nothing left to do.
            Run(*lease, kMigrationLock);
            Run(*lease, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            // An empty version table counts as 0, so every step runs. With 2 recorded, steps 3 and
            // 4 run.
            auto version = Integer(Run(*lease, "SELECT COALESCE(MAX(version), 0) FROM schema_version").get(), 0, 0);
            for (const auto& migration : Migrations()) {
                if (migration.version <= version) continue;
                for (const auto& statement : MigrationStatements(migration, SqlDialect::Postgres)) Run(*lease, statement);
                // Committed together with the step's own statements, since PostgreSQL can roll
                // back schema changes. A failure leaves the database at the version it had before.
                Run(*lease, "INSERT INTO schema_version (version) VALUES ($1)", {std::to_string(migration.version)});
            }
            // InTransaction stores the body's result in a variable, so the body must return
            // something.
            return 0;
        });
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connections are closed
        // here. The Lease is already gone by then, unwound before this handler is entered.
        for (auto* connection : _all) PQfinish(connection);
        throw;
    }
}

PostgresReviewStore::~PostgresReviewStore() {
    // Closes lent connections as well as idle ones, so no operation may still be running.
    for (auto* connection : _all) PQfinish(connection);
}

PGconn* PostgresReviewStore::Acquire() {
    std::unique_lock lock(_mutex);
    _returned.wait(lock, [&] { return !_idle.empty(); });
    auto* connection = _idle.back();
    _idle.pop_back();
    // Reconnecting can take long, and holding the mutex meanwhile would stop other threads from
    // taking or returning connections. If the reset fails, the operation's first statement throws.
    lock.unlock();
    // After a restart of the server or a dropped link, the next operation gets a fresh session.
    if (PQstatus(connection) != CONNECTION_OK) PQreset(connection);
    return connection;
}

void PostgresReviewStore::Release(PGconn* connection) {
    {
        std::lock_guard lock(_mutex);
        _idle.push_back(connection);
    }
    // Notified after the mutex is released, so the woken thread need not wait for it again. One
    // connection came back, so one waiter is enough.
    _returned.notify_one();
}

SubmitOutcome PostgresReviewStore::Submit(const Review& review, int64_t perDeviceHour) {
    Lease lease(*this);
    // The advisory lock below lasts until the transaction ends, so both checks and the insert must
    // share it. Two devices whose hashes collide merely wait for each other.
    return InTransaction(*lease, [&] {
        SubmitOutcome outcome;
        // Every process checks one device's submissions one at a time, so two cannot both pass.
        Run(*lease, "SELECT pg_advisory_xact_lock(hashtext($1))", {review.deviceId});
        // The window is measured from the review's own time, in seconds, and excludes its edge: at
        // time 10000, rows from 6401 on count and one at 6400 does not. With a limit of 5, the
        // sixth submission is refused.
        auto recent = Run(*lease, "SELECT COUNT(*) FROM reviews WHERE device_id = $1 AND time > $2",
                          {review.deviceId, std::to_string(review.time - 3600)});
        if (Integer(recent.get(), 0, 0) >= perDeviceHour) {
            outcome.refusal = StoreText::kTooMany;
            return outcome;
        }
        // Only a waiting or approved review blocks a repeat; one in another state lets the player
        // submit the same item again. The reviews_repeat index serves this lookup.
        auto pending = Run(*lease,
                           "SELECT COUNT(*) FROM reviews WHERE device_id = $1 AND currency = $2 AND item = $3"
                           " AND account = $4 AND state IN ('waiting', 'approved')",
                           {review.deviceId, review.currency, review.item, review.account});
        if (Integer(pending.get(), 0, 0) > 0) {
            outcome.refusal = StoreText::kDuplicate;
            return outcome;
        }
        // The state is left out, so the column's default, 'waiting', applies. RETURNING gives the
        // new id without a second query.
        auto inserted = Run(*lease,
                            "INSERT INTO reviews (time, device_id, game_id, account, email, currency, item,"
                            " item_value, amount, achievement) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)"
                            " RETURNING id",
                            {std::to_string(review.time), review.deviceId, review.gameId, review.account,
                             review.email, review.currency, review.item, StoreText::NumberText(review.itemValue),
                             StoreText::NumberText(review.amount), review.achievement});
        outcome.id = Integer(inserted.get(), 0, 0);
        AddEvent(*lease, outcome.id, {review.time, StoreText::kGame, "submitted", ""});
        return outcome;
    });
}

std::optional<Review> PostgresReviewStore::Find(int64_t id) {
    Lease lease(*this);
    return FindOn(*lease, id);
}

int64_t PostgresReviewStore::Count() {
    Lease lease(*this);
    return Integer(Run(*lease, "SELECT COUNT(*) FROM reviews").get(), 0, 0);
}

ReviewPage PostgresReviewStore::List(const ReviewQuery& query) {
    Lease lease(*this);
    // An empty state or currency switches off its half of the filter. Both queries use the same
    // text, so the total counts the rows being paged through.
    const std::string filter = " WHERE ($1 = '' OR state = $1) AND ($2 = '' OR currency = $2)";
    ReviewPage page;
    page.total = Integer(Run(*lease, "SELECT COUNT(*) FROM reviews" + filter, {query.state, query.currency}).get(), 0, 0);
    // Newest first. A negative offset becomes 0, because PostgreSQL rejects one.
    auto rows = Run(*lease, std::string("SELECT ") + kColumns + " FROM reviews" + filter +
                                " ORDER BY id DESC LIMIT $3 OFFSET $4",
                    {query.state, query.currency, std::to_string(StoreText::Limit(query.limit)),
                     std::to_string(std::max<int64_t>(query.offset, 0))});
    for (int row = 0; row < PQntuples(rows.get()); ++row) page.reviews.push_back(ReadReview(rows.get(), row));
    return page;
}

std::vector<ReviewEvent> PostgresReviewStore::History(int64_t id) {
    Lease lease(*this);
    // Ids grow as events are added, so the oldest comes first. An unknown review gives an empty
    // list.
    auto rows = Run(*lease, "SELECT time, operator, action, reason FROM review_events WHERE review_id = $1 ORDER BY id",
                    {std::to_string(id)});
    std::vector<ReviewEvent> events;
    for (int row = 0; row < PQntuples(rows.get()); ++row) {
        events.push_back({Integer(rows.get(), row, 0), Text(rows.get(), row, 1), Text(rows.get(), row, 2),
                          Text(rows.get(), row, 3)});
    }
    return events;
}

DecisionOutcome PostgresReviewStore::Decide(int64_t id, const std::string& from, const std::string& to,
                                            const ReviewEvent& event) {
    Lease lease(*this);
    return InTransaction(*lease, [&] {
        // The row lock of the UPDATE makes a second operator wait, then see the new state and match nothing.
        auto updated = Run(*lease, "UPDATE reviews SET state = $1 WHERE id = $2 AND state = $3",
                           {to, std::to_string(id), from});
        // The count arrives as text. The id is the primary key, so it is "1" or "0", the latter
        // when the review does not exist or has left the expected state.
        if (std::string(PQcmdTuples(updated.get())) != "1") {
            // Reads the row again on the same connection so the message can tell these cases
            // apart. No event is written.
            return DecisionOutcome{false, StoreText::NotInState(id, FindOn(*lease, id), from)};
        }
        AddEvent(*lease, id, event);
        return DecisionOutcome{true, ""};
    });
}

std::vector<DayTotal> PostgresReviewStore::Totals() {
    Lease lease(*this);
    auto rows = Run(*lease, StoreText::kTotalsQuery);
    std::vector<DayTotal> totals;
    for (int row = 0; row < PQntuples(rows.get()); ++row) {
        // The positions follow the column order of the shared totals query: integer, text,
        // integer, then two numbers.
        totals.push_back({Integer(rows.get(), row, 0), Text(rows.get(), row, 1), Integer(rows.get(), row, 2),
                          StoreText::ParseNumber(Text(rows.get(), row, 3)),
                          StoreText::ParseNumber(Text(rows.get(), row, 4))});
    }
    return totals;
}

// Throws when the database does not answer, and like the other operations first waits for a free
// connection.
void PostgresReviewStore::Ping() {
    Lease lease(*this);
    Run(*lease, "SELECT 1");
}

}  // namespace pm::rewardd
