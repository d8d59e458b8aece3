#include "server/ReviewStore.h"

#include <spdlog/fmt/fmt.h>

#include <charconv>

namespace pm::rewardd {
namespace {

SqliteDatabase& Prepared(SqliteDatabase& db) {
    db.SetBusyTimeout(5000);
    db.Execute("PRAGMA journal_mode=WAL");
    db.Execute("PRAGMA synchronous=NORMAL");
    db.Execute(
        "CREATE TABLE IF NOT EXISTS reviews ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " time INTEGER NOT NULL,"
        " device_id TEXT NOT NULL,"
        " game_id TEXT NOT NULL,"
        " account TEXT NOT NULL,"
        " email TEXT NOT NULL,"
        " currency TEXT NOT NULL,"
        " item TEXT NOT NULL,"
        " item_value REAL NOT NULL,"
        " amount REAL NOT NULL,"
        " achievement TEXT NOT NULL)");
    return db;
}

// The statement wrapper binds only text and integers; REAL columns turn a decimal text into a number.
std::string NumberText(double value) { return fmt::format("{}", value); }

double ParseNumber(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

ReviewStore::ReviewStore(const std::filesystem::path& file)
    : _db(file, true),
      _insert(Prepared(_db).Prepare(
          "INSERT INTO reviews (time, device_id, game_id, account, email, currency, item, item_value, amount,"
          " achievement) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")),
      _find(_db.Prepare(
          "SELECT id, time, device_id, game_id, account, email, currency, item, item_value, amount, achievement"
          " FROM reviews WHERE id = ?")),
      _count(_db.Prepare("SELECT COUNT(*) FROM reviews")) {}

int64_t ReviewStore::Add(const Review& review) {
    std::lock_guard lock(_mutex);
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
    _insert.Step();
    auto id = _insert.ColumnInt64(0);
    _insert.Step();
    _insert.Reset();
    return id;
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
