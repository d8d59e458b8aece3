#pragma once
// The cash-out requests (reviews), kept in an SQLite file; safe to call from several threads.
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
    std::string state = "waiting";
};

// A submission is taken, with its new id, or refused with the reason the client is given.
struct SubmitOutcome {
    int64_t id = 0;
    std::string refusal;
};

class ReviewStore {
public:
    // Opens or creates the file (":memory:" keeps nothing) and brings its schema up to date. A new
    // file is readable by its owner only: it holds the players' accounts. Throws SqliteError.
    explicit ReviewStore(const std::filesystem::path& file);

    // Stores the review (its id and state are ignored) unless the same device already has a pending
    // review of the item for the account, or has sent perDeviceHour reviews in the hour before
    // review.time. Checking and storing are one transaction. Ids are never reused.
    SubmitOutcome Submit(const Review& review, int64_t perDeviceHour);
    std::optional<Review> Find(int64_t id);
    int64_t Count();

private:
    std::mutex _mutex;
    SqliteDatabase _db;
    SqliteStatement _insert;
    SqliteStatement _find;
    SqliteStatement _count;
    SqliteStatement _recent;
    SqliteStatement _pending;
};

}  // namespace pm::rewardd
