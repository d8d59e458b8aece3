#pragma once
// The cash-out requests (reviews) and their history behind one interface, whatever engine keeps them.
// Every operation is safe from several threads and, on a shared database, from several processes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// One line of a review's history: "submitted", "approved", "rejected" or "paid".
struct ReviewEvent {
    int64_t time = 0;
    std::string operatorName;
    std::string action;
    std::string reason;
};

// The queue's filter and page; empty texts match everything. Newest first.
struct ReviewQuery {
    std::string state;
    std::string currency;
    int64_t offset = 0;
    int64_t limit = 50;
};

struct ReviewPage {
    std::vector<Review> reviews;
    int64_t total = 0;  // matching reviews on all pages
};

// Reviews accepted on one UTC day in one currency; amounts are the items' values.
struct DayTotal {
    int64_t day = 0;  // days since 1970
    std::string currency;
    int64_t count = 0;
    double requested = 0;
    double paid = 0;
};

// An operator's decision either moves the review on or is refused with the review's actual state.
struct DecisionOutcome {
    bool done = false;
    std::string refusal;
};

class ReviewStore {
public:
    // The most rows one page or one CSV export holds.
    static constexpr int64_t kMaxRows = 100'000;

    virtual ~ReviewStore() = default;

    // Stores the review (its id and state are ignored) unless the same device already has a pending
    // review of the item for the account, or has sent perDeviceHour reviews in the hour before
    // review.time. Checking and storing are one transaction.
    virtual SubmitOutcome Submit(const Review& review, int64_t perDeviceHour) = 0;
    virtual std::optional<Review> Find(int64_t id) = 0;
    virtual int64_t Count() = 0;
    virtual ReviewPage List(const ReviewQuery& query) = 0;
    virtual std::vector<ReviewEvent> History(int64_t id) = 0;
    // Moves the review from one state to the next in one transaction that only succeeds while the
    // review is still in `from`, so of two operators acting at once exactly one wins.
    virtual DecisionOutcome Decide(int64_t id, const std::string& from, const std::string& to,
                                   const ReviewEvent& event) = 0;
    virtual std::vector<DayTotal> Totals() = 0;
    // Throws when the database cannot be reached.
    virtual void Ping() = 0;
};

// "postgresql://…" or "postgres://…" opens PostgreSQL, anything else is an SQLite file.
std::unique_ptr<ReviewStore> OpenReviewStore(const std::string& location);

}  // namespace pm::rewardd
