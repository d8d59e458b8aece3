#pragma once
// Reviews in one SQLite file: the embedded default. One connection, one writer at a time.
#include "engine/io/SqliteDatabase.h"
#include "server/ReviewStore.h"

#include <filesystem>
#include <mutex>

namespace pm::rewardd {

class SqliteReviewStore : public ReviewStore {
public:
    // Opens or creates the file (":memory:" keeps nothing) and brings its schema up to date. A new
    // file is readable by its owner only: it holds the players' accounts. Throws SqliteError.
    explicit SqliteReviewStore(const std::filesystem::path& file);

    SubmitOutcome Submit(const Review& review, int64_t perDeviceHour) override;
    std::optional<Review> Find(int64_t id) override;
    int64_t Count() override;
    ReviewPage List(const ReviewQuery& query) override;
    std::vector<ReviewEvent> History(int64_t id) override;
    DecisionOutcome Decide(int64_t id, const std::string& from, const std::string& to,
                           const ReviewEvent& event) override;
    std::vector<DayTotal> Totals() override;
    void Ping() override;

private:
    // Runs body inside BEGIN IMMEDIATE ... COMMIT, rolling back when it throws.
    template <typename Body>
    auto Transaction(Body body);
    std::optional<Review> FindLocked(int64_t id);
    void AddEvent(int64_t id, const ReviewEvent& event);

    std::mutex _mutex;
    SqliteDatabase _db;
};

}  // namespace pm::rewardd
