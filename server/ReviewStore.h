#pragma once
// The accepted cash-out requests (reviews), kept in an SQLite file; safe to call from several threads.
#include "engine/io/SqliteDatabase.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace pm::rewardd {

struct Review {
    int64_t id = 0;
    int64_t time = 0;  // seconds since 1970 when it was accepted
    std::string deviceId;
    std::string gameId;
    std::string account;  // "paypalAccount"
    std::string email;
    std::string currency;
    std::string item;
    double itemValue = 0;
    double amount = 0;  // the whole balance the client reported
    std::string achievement;
};

class ReviewStore {
public:
    // Opens or creates the file (":memory:" keeps nothing). Throws SqliteError.
    explicit ReviewStore(const std::filesystem::path& file);

    // Stores the review (its id is ignored) and returns the new id; ids are never reused.
    int64_t Add(const Review& review);
    std::optional<Review> Find(int64_t id);
    int64_t Count();

private:
    std::mutex _mutex;
    SqliteDatabase _db;
    SqliteStatement _insert;
    SqliteStatement _find;
    SqliteStatement _count;
};

}  // namespace pm::rewardd
