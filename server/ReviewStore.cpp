/*
 * Keeps reviews in an SQLite file through statements that are prepared once and reused. The
 * constructor creates the file, sets the connection up and brings the schema to date before it
 * prepares anything that names the reviews table. Submit, Find and Count share that one connection
 * and its statements, so each holds _mutex throughout and resets what it stepped before returning.
 */
#include "server/ReviewStore.h"

#include "server/Migrations.h"

#include <fcntl.h>
#include <spdlog/fmt/fmt.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

namespace pm::rewardd {
namespace {

constexpr const char* kDuplicate = "a cash-out of this item for this account is already pending";
constexpr const char* kTooMany = "too many cash-out requests from this device in the last hour";

// SQLite gives its -wal and -shm files the main file's mode, so creating that one is enough.
const std::filesystem::path& CreatedPrivate(const std::filesystem::path& file) {
    if (file == ":memory:") return file;
    // O_EXCL makes the call create the file or fail, so mode 0600 applies to a new file only. One
    // that exists gives EEXIST and keeps its mode and contents.
    int fd = open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
    } else if (errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), file.string());
    }
    return file;
}

// Applies the migrations newer than the highest recorded version, in list order, each in one
// transaction with the row that records it. At version 2, migrations 1 and 2 are skipped and 3
// runs. A failure undoes that step alone and is rethrown; steps already committed stay.
void Migrate(SqliteDatabase& db) {
    db.Execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    auto current = db.Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    current.Step();
    auto version = current.ColumnInt64(0);
    current.Reset();
    for (const auto& migration : Migrations()) {
        if (migration.version <= version) continue;
        db.Execute("BEGIN IMMEDIATE");
        try {
            for (const auto& statement : MigrationStatements(migration, SqlDialect::Sqlite)) {
                db.Prepare(statement).Step();
            }
            db.Prepare("INSERT INTO schema_version (version) VALUES (?)").Bind(1, migration.version).Step();
            db.Execute("COMMIT");
        } catch (...) {
            db.Execute("ROLLBACK");
            throw;
        }
    }
}

SqliteDatabase& Prepared(SqliteDatabase& db) {
    db.SetBusyTimeout(5000);
    db.Execute("PRAGMA journal_mode=WAL");
    db.Execute("PRAGMA synchronous=NORMAL");
    Migrate(db);
    return db;
}

// The statement wrapper binds only text and integers; REAL columns turn a decimal text into a number.
std::string NumberText(double value) { return fmt::format("{}", value); }

double ParseNumber(const std::string& text) {
    double value = 0;
    // A text that from_chars cannot read leaves value at 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

// Prepared runs inside the initializer of _insert because the table must exist before a statement
// on it can be compiled. This needs _db and then _insert to be declared ahead of the other
// statements, as members are initialized in declaration order.
ReviewStore::ReviewStore(const std::filesystem::path& file)
    : _db(CreatedPrivate(file), true),
      _insert(Prepared(_db).Prepare(
          "INSERT INTO reviews (time, device_id, game_id, account, email, currency, item, item_value, amount,"
          " achievement) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")),
      _find(_db.Prepare(
          "SELECT id, time, device_id, game_id, account, email, currency, item, item_value, amount, achievement,"
          " state FROM reviews WHERE id = ?")),
      _count(_db.Prepare("SELECT COUNT(*) FROM reviews")),
      _recent(_db.Prepare("SELECT COUNT(*) FROM reviews WHERE device_id = ? AND time > ?")),
      _pending(_db.Prepare(
          "SELECT COUNT(*) FROM reviews WHERE device_id = ? AND currency = ? AND item = ? AND account = ?"
          " AND state IN ('waiting', 'approved')")) {}

SubmitOutcome ReviewStore::Submit(const Review& review, int64_t perDeviceHour) {
    std::lock_guard lock(_mutex);
    auto count = [](SqliteStatement& statement) {
        statement.Step();
        auto n = statement.ColumnInt64(0);
        statement.Reset();
        return n;
    };
    // IMMEDIATE takes the write lock first, so two processes on one file cannot both pass the checks.
    _db.Execute("BEGIN IMMEDIATE");
    try {
        SubmitOutcome outcome;
        _recent.Reset();
        // For a review at time 10000 this counts rows above 6400, so one exactly an hour old is
        // out. With a limit of 5, five such rows in whatever state refuse the sixth.
        _recent.Bind(1, review.deviceId).Bind(2, review.time - 3600);
        _pending.Reset();
        // A rejected or paid review does not match, so the same item can then be requested again.
        _pending.Bind(1, review.deviceId).Bind(2, review.currency).Bind(3, review.item).Bind(4, review.account);
        if (count(_recent) >= perDeviceHour) {
            outcome.refusal = kTooMany;
        } else if (count(_pending) > 0) {
            outcome.refusal = kDuplicate;
        } else {
            _insert.Reset();
            _insert.Bind(1, review.time)
                .Bind(2, review.deviceId)
                .Bind(3, review.gameId)
                .Bind(4, review.account)
                .Bind(5, review.email)
                .Bind(6, review.currency)
                .Bind(7, review.item)
                .Bind(8, NumberText(review.itemValue))
                .Bind(9, NumberText(review.amount))
                .Bind(10, review.achievement);
            // The first Step returns the RETURNING row with the new id; the second runs the insert
            // to its end before the COMMIT.
            _insert.Step();
            outcome.id = _insert.ColumnInt64(0);
            _insert.Step();
            _insert.Reset();
        }
        _db.Execute("COMMIT");
        return outcome;
    } catch (...) {
        // An exception can leave a statement part-way through, so all three are reset before the
        // rollback and are ready for the next call.
        _insert.Reset();
        _recent.Reset();
        _pending.Reset();
        _db.Execute("ROLLBACK");
        throw;
    }
}

std::optional<Review> ReviewStore::Find(int64_t id) {
    std::lock_guard lock(_mutex);
    _find.Reset();
    _find.Bind(1, id);
    if (!_find.Step()) {
        _find.Reset();
        return std::nullopt;
    }
    Review review;
    review.id = _find.ColumnInt64(0);
    review.time = _find.ColumnInt64(1);
    review.deviceId = _find.ColumnText(2);
    review.gameId = _find.ColumnText(3);
    review.account = _find.ColumnText(4);
    review.email = _find.ColumnText(5);
    review.currency = _find.ColumnText(6);
    review.item = _find.ColumnText(7);
    review.itemValue = ParseNumber(_find.ColumnText(8));
    review.amount = ParseNumber(_find.ColumnText(9));
    review.achievement = _find.ColumnText(10);
    review.state = _find.ColumnText(11);
    _find.Reset();
    return review;
}

int64_t ReviewStore::Count() {
    std::lock_guard lock(_mutex);
    _count.Reset();
    _count.Step();
    auto count = _count.ColumnInt64(0);
    _count.Reset();
    return count;
}

}  // namespace pm::rewardd
