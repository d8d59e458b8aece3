#pragma once
// Reviews in PostgreSQL, so several pathmerge-rewardd processes on several machines share one store.
#include "server/ReviewStore.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct pg_conn;

namespace pm::rewardd {

class PostgresError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PostgresReviewStore : public ReviewStore {
public:
    // Connects `connections` times with the libpq connection URI and brings the schema up to date
    // (one process at a time). Throws PostgresError.
    explicit PostgresReviewStore(const std::string& uri, size_t connections = 8);
    ~PostgresReviewStore() override;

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
    class Lease;

    pg_conn* Acquire();
    void Release(pg_conn* connection);

    std::mutex _mutex;
    std::condition_variable _returned;
    std::vector<pg_conn*> _all;
    std::vector<pg_conn*> _idle;
};

}  // namespace pm::rewardd
