// One suite for every storage engine: SQLite in a temporary file and PostgreSQL in a cluster of its own.
#include "server/PostgresReviewStore.h"
#include "server/ReviewDecision.h"
#include "server/SqliteReviewStore.h"
#include "tests/server/PostgresCluster.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pm::rewardd {
namespace {

// Builds a review that differs between calls only in account, amount and device. The fixed time
// puts all samples in the same hour, so samples on the default device count together against the
// hourly limit. The item is fixed too, so a second sample for the same account is a repeat of the
// same cash-out.
Review Sample(const std::string& account, double amount, const std::string& device = "device-1") {
    Review review;
    review.time = 1'700'000'000;
    review.deviceId = device;
    review.gameId = "Pathmerge";
    review.account = account;
    review.email = account;
    review.currency = "Amazon";
    review.item = "am_25";
    review.itemValue = 25;
    review.amount = amount;
    review.achievement = R"({"RDM_open_times":"4"})";
    return review;
}

// A place where reviews live; Open() may be called again for a second process on the same data.
class Engine {
public:
    // Each PostgreSQL engine gets a new database in the shared cluster, and each SQLite engine a
    // file in its own folder, so no test sees another's reviews. An unknown kind leaves the
    // location empty.
    explicit Engine(const std::string& kind) : _kind(kind) {
        if (kind == "postgresql") _location = test::PostgresCluster::Shared().NewDatabase();
        if (kind == "sqlite") _location = (_dir / "reviews.db").string();
    }
    // Each call builds a separate store on the same location, which is what the concurrency tests
    // use in place of a second process. Any kind but "postgresql" opens as SQLite.
    std::unique_ptr<ReviewStore> Open() const {
        if (_kind == "postgresql") return std::make_unique<PostgresReviewStore>(_location, 4);
        return std::make_unique<SqliteReviewStore>(_location);
    }
    const std::string& Location() const { return _location; }

private:
    pm::test::TempDir _dir;
    std::string _kind;
    std::string _location;
};

class ReviewStoreTest : public ::testing::TestWithParam<std::string> {
protected:
    // The check for the binaries must come before the engine is made, because the cluster's
    // constructor dereferences BinDir() unchecked. GTEST_SKIP returns from here with both pointers
    // still null, and GoogleTest then does not run the test body.
    void SetUp() override {
        if (GetParam() == "postgresql" && !test::PostgresCluster::BinDir()) {
            GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql): its half of the suite is skipped";
        }
        _engine = std::make_unique<Engine>(GetParam());
        _store = _engine->Open();
    }

    // Declared before the store so that it is destroyed after it: the store closes while the
    // engine and its folder still exist.
    std::unique_ptr<Engine> _engine;
    std::unique_ptr<ReviewStore> _store;
};

// The parameter becomes the last part of the test name, as in Engines/ReviewStoreTest.Name/sqlite.
// GoogleTest accepts only letters, digits and underscores there, so the name of a new engine must
// keep to them.
INSTANTIATE_TEST_SUITE_P(Engines, ReviewStoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST_P(ReviewStoreTest, ReviewsSurviveReopeningAndIdsKeepGrowing) {
    auto first = _store->Submit(Sample("a@example.com", 30.25), 10).id;
    auto second = _store->Submit(Sample("b@example.com", 25), 10).id;
    EXPECT_GT(second, first);
    // Closes the first store, so what follows is read back from the database and not from anything
    // the old object held.
    _store.reset();

    auto store = _engine->Open();
    EXPECT_EQ(store->Count(), 2);
    auto found = store->Find(first);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, first);
    EXPECT_EQ(found->time, 1'700'000'000);
    EXPECT_EQ(found->account, "a@example.com");
    EXPECT_EQ(found->currency, "Amazon");
    EXPECT_EQ(found->item, "am_25");
    EXPECT_DOUBLE_EQ(found->itemValue, 25);
    EXPECT_DOUBLE_EQ(found->amount, 30.25);
    EXPECT_EQ(found->achievement, R"({"RDM_open_times":"4"})");
    EXPECT_EQ(found->state, "waiting");
    // Reopening must not restart the numbering: the next id still lies above the last one given
    // before the close.
    EXPECT_GT(store->Submit(Sample("c@example.com", 40), 10).id, second);
}

TEST_P(ReviewStoreTest, TextIsStoredAsItCameAndUnknownIdsAreEmpty) {
    // This account would end a quoted SQL literal and drop the table if it were pasted into a
    // statement. It has to come back unchanged, as bound text does.
    auto hostile = Sample("x'); DROP TABLE reviews; --@example.com", 25);
    // Mixes non-ASCII letters, double quotes and the placeholder forms of both engines, $1 for
    // PostgreSQL and ?1 for SQLite, none of which may be interpreted inside a value.
    hostile.gameId = "Ünïcödé \"quoted\" $1 ?1";
    auto id = _store->Submit(hostile, 10).id;
    auto found = _store->Find(id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->account, hostile.account);
    EXPECT_EQ(found->gameId, hostile.gameId);
    EXPECT_FALSE(_store->Find(id + 1));
    EXPECT_EQ(_store->Count(), 1);
}

TEST_P(ReviewStoreTest, RefusedSubmissionsStoreNothing) {
    // The second argument is the number of reviews one device may store in an hour, here 2. The
    // repeat for account a is refused as pending and uses up nothing, so b still fits as the
    // second review. Only c, the third, meets the device limit.
    EXPECT_GT(_store->Submit(Sample("a@example.com", 30), 2).id, 0);
    EXPECT_EQ(_store->Submit(Sample("a@example.com", 30), 2).refusal,
              "a cash-out of this item for this account is already pending");
    EXPECT_GT(_store->Submit(Sample("b@example.com", 30), 2).id, 0);
    auto third = _store->Submit(Sample("c@example.com", 30), 2);
    // A refusal carries id 0, which is why the tests read an id above 0 as stored.
    EXPECT_EQ(third.id, 0);
    EXPECT_EQ(third.refusal, "too many cash-out requests from this device in the last hour");
    EXPECT_EQ(_store->Count(), 2);
}

TEST_P(ReviewStoreTest, TheQueueFiltersPagesAndCountsNewestFirst) {
    std::vector<int64_t> ids;
    for (int i = 0; i < 7; ++i) {
        // Each review has its own account and device, so neither the pending rule nor the hourly
        // limit can refuse one.
        auto review = Sample("p" + std::to_string(i) + "@example.com", 30, "device-" + std::to_string(i));
        // Odd numbers 1, 3 and 5 become PayPal, which gives the total of 3 below; 0, 2, 4 and 6
        // stay Amazon.
        review.currency = i % 2 ? "PayPal" : "Amazon";
        // One day apart, so the newest review is the last one submitted, ids[6].
        review.time += i * 86400;
        ids.push_back(_store->Submit(review, 10).id);
    }
    ASSERT_TRUE(ReviewDecision::Apply(*_store, ids[0], Decision::Approve, "alice", "", 1).done);

    // The filter holds state, currency, rows to skip and page size, and empty text matches
    // everything. The total counts all matches, not just the page: 7 here, with ids 6, 5 and 4
    // returned.
    auto page = _store->List({"", "", 0, 3});
    EXPECT_EQ(page.total, 7);
    ASSERT_EQ(page.reviews.size(), 3u);
    EXPECT_EQ(page.reviews[0].id, ids[6]);
    EXPECT_EQ(page.reviews[2].id, ids[4]);
    // Skipping 6 of 7 rows leaves one, so the third value counts rows and not pages.
    EXPECT_EQ(_store->List({"", "", 6, 3}).reviews.size(), 1u);

    auto paypal = _store->List({"", "PayPal", 0, 50});
    EXPECT_EQ(paypal.total, 3);
    for (const auto& r : paypal.reviews) EXPECT_EQ(r.currency, "PayPal");
    auto approved = _store->List({"approved", "", 0, 50});
    ASSERT_EQ(approved.total, 1);
    EXPECT_EQ(approved.reviews[0].id, ids[0]);
    // Both filters must hold together. The one approved review is number 0, an Amazon one, so this
    // finds nothing.
    EXPECT_EQ(_store->List({"approved", "PayPal", 0, 50}).total, 0);
}

TEST_P(ReviewStoreTest, DecisionsFollowTheStateMachineAndAreRecorded) {
    auto id = _store->Submit(Sample("a@example.com", 30), 10).id;
    EXPECT_EQ(ReviewDecision::Apply(*_store, id, Decision::MarkPaid, "alice", "", 100).refusal,
              "review " + std::to_string(id) + " is waiting, not approved");
    // A reason made only of spaces counts as missing. The review is still waiting afterwards, or
    // the approval below would fail.
    EXPECT_EQ(ReviewDecision::Apply(*_store, id, Decision::Reject, "alice", "  ", 100).refusal,
              "a rejection needs a reason");
    EXPECT_TRUE(ReviewDecision::Apply(*_store, id, Decision::Approve, "alice", "", 200).done);
    EXPECT_TRUE(ReviewDecision::Apply(*_store, id, Decision::MarkPaid, "bob", "", 300).done);
    EXPECT_EQ(ReviewDecision::Apply(*_store, id, Decision::MarkPaid, "bob", "", 400).refusal,
              "review " + std::to_string(id) + " is paid, not approved");
    EXPECT_FALSE(ReviewDecision::Apply(*_store, id + 100, Decision::Approve, "bob", "", 400).done);
    EXPECT_EQ(_store->Find(id)->state, "paid");

    // Rejection is the other way out of the waiting state, and it is final: the later approval is
    // refused.
    auto rejected = _store->Submit(Sample("b@example.com", 30), 10).id;
    EXPECT_TRUE(ReviewDecision::Apply(*_store, rejected, Decision::Reject, "carol", "account closed", 500).done);
    EXPECT_FALSE(ReviewDecision::Apply(*_store, rejected, Decision::Approve, "carol", "", 600).done);

    auto history = _store->History(id);
    // Six decisions were tried on this id or an unknown one, but only the submission and the two
    // that succeeded are recorded.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].action, "submitted");
    EXPECT_EQ(history[0].operatorName, "game");
    EXPECT_EQ(history[1].action, "approved");
    EXPECT_EQ(history[1].operatorName, "alice");
    // The recorded time is the one handed to Apply, not the clock, so exact values can be
    // expected.
    EXPECT_EQ(history[1].time, 200);
    EXPECT_EQ(history[2].action, "paid");
    EXPECT_EQ(history[2].operatorName, "bob");
    auto rejectedHistory = _store->History(rejected);
    ASSERT_EQ(rejectedHistory.size(), 2u);
    EXPECT_EQ(rejectedHistory[1].reason, "account closed");

    // A settled review no longer blocks a new cash-out of the same item for the same account.
    EXPECT_GT(_store->Submit(Sample("a@example.com", 30), 10).id, 0);
    EXPECT_GT(_store->Submit(Sample("b@example.com", 30), 10).id, 0);
}

TEST_P(ReviewStoreTest, TotalsArePerDayAndCurrencyWithoutRejections) {
    // One hour past midnight UTC of day d. For d = 20000 that is 1728003600 seconds, and dividing
    // by 86400 gives 20000 again.
    auto day = [](int64_t d) { return d * 86400 + 3600; };
    auto add = [&](const std::string& account, const std::string& currency, double value, int64_t d) {
        // The account serves as the device too, which keeps the hourly limit out of this test.
        auto review = Sample(account, value, account);
        review.currency = currency;
        review.itemValue = value;
        review.time = day(d);
        return _store->Submit(review, 10).id;
    };
    auto paid = add("a@x.com", "PayPal", 10, 20000);
    add("b@x.com", "PayPal", 50, 20000);
    auto rejected = add("c@x.com", "PayPal", 100, 20000);
    add("d@x.com", "Amazon", 25, 20000);
    add("e@x.com", "PayPal", 10, 20001);
    ASSERT_TRUE(ReviewDecision::Apply(*_store, paid, Decision::Approve, "alice", "", 1).done);
    ASSERT_TRUE(ReviewDecision::Apply(*_store, paid, Decision::MarkPaid, "alice", "", 2).done);
    ASSERT_TRUE(ReviewDecision::Apply(*_store, rejected, Decision::Reject, "alice", "fraud", 3).done);

    auto totals = _store->Totals();
    // Five reviews fall into three groups, with the newest day first and currencies by name within
    // a day: 20001 PayPal, 20000 Amazon, 20000 PayPal.
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0].day, 20001);
    EXPECT_EQ(totals[1].day, 20000);
    EXPECT_EQ(totals[1].currency, "Amazon");
    EXPECT_EQ(totals[2].currency, "PayPal");
    // The rejected 100 is left out of both count and sum, so 10 + 50 = 60 is requested. Only the
    // 10 was marked paid, and it still counts as requested.
    EXPECT_EQ(totals[2].count, 2);
    EXPECT_DOUBLE_EQ(totals[2].requested, 60);
    EXPECT_DOUBLE_EQ(totals[2].paid, 10);
}

// Two operators, each with their own connection (as two processes would be), press at the same moment.
TEST_P(ReviewStoreTest, OfTwoOperatorsActingAtOnceExactlyOneWins) {
    constexpr int kRounds = 20;
    auto other = _engine->Open();
    for (int round = 0; round < kRounds; ++round) {
        // A new account each round avoids the pending rule, and the limit of 1000 lets all 20
        // rounds submit from one device.
        auto id = _store->Submit(Sample("r" + std::to_string(round) + "@example.com", 30), 1000).id;
        std::atomic<int> wins{0};
        std::atomic<bool> go{false};
        auto act = [&](ReviewStore& store, Decision decision, const char* who) {
            while (!go) std::this_thread::yield();
            // Both sides pass a reason because a rejection is refused without one. A refused
            // decision does not count as a win.
            if (ReviewDecision::Apply(store, id, decision, who, "duplicate", round).done) ++wins;
        };
        // std::thread copies its arguments, so the store has to be wrapped in std::ref to reach
        // act as a reference.
        std::thread approve(act, std::ref(*_store), Decision::Approve, "alice");
        std::thread reject(act, std::ref(*other), Decision::Reject, "bob");
        // Raised only once both threads exist, so that they leave their waiting loops nearly
        // together.
        go = true;
        approve.join();
        reject.join();
        EXPECT_EQ(wins, 1) << "round " << round;
        // The submission and the winner's decision; the loser must leave no trace.
        EXPECT_EQ(_store->History(id).size(), 2u);
    }
}

TEST_P(ReviewStoreTest, AReviewIsPaidOnceHoweverManyPressPaid) {
    auto id = _store->Submit(Sample("a@example.com", 30), 10).id;
    ASSERT_TRUE(ReviewDecision::Apply(*_store, id, Decision::Approve, "alice", "", 1).done);
    std::vector<std::unique_ptr<ReviewStore>> stores;
    // Eight threads share four stores: threads 0 and 4 both use store 0, for example. This tests
    // rivalry inside one store as well as between stores.
    for (int i = 0; i < 4; ++i) stores.push_back(_engine->Open());
    std::atomic<int> paid{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> operators;
    for (int i = 0; i < 8; ++i) {
        // The number is captured by value because the loop changes it while the threads run.
        // Everything else is captured by reference and outlives them, since they are joined below.
        operators.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            auto& store = *stores[static_cast<size_t>(i) % stores.size()];
            if (ReviewDecision::Apply(store, id, Decision::MarkPaid, "op" + std::to_string(i), "", 2).done) ++paid;
        });
    }
    go = true;
    for (auto& t : operators) t.join();
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(_store->History(id).size(), 3u);
}

// Submissions of one device from several processes at once cannot pass the checks together.
TEST_P(ReviewStoreTest, ConcurrentRepeatsOfOneCashOutStoreOneReview) {
    std::vector<std::unique_ptr<ReviewStore>> stores;
    for (int i = 0; i < 4; ++i) stores.push_back(_engine->Open());
    std::atomic<int> accepted{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            // The limit of 100 is far above the eight attempts, so only the pending rule can turn
            // the other seven away.
            if (stores[static_cast<size_t>(i) % stores.size()]->Submit(Sample("a@example.com", 30), 100).id > 0) ++accepted;
        });
    }
    go = true;
    for (auto& t : clients) t.join();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(_store->Count(), 1);
}

TEST_P(ReviewStoreTest, OpeningAgainKeepsTheSchemaAndTwoOpeningAtOnceBothWork) {
    // SetUp has already created the schema, so each opener below meets existing tables.
    _store.reset();
    std::vector<std::thread> openers;
    std::atomic<int> opened{0};
    for (int i = 0; i < 3; ++i) {
        openers.emplace_back([&] {
            if (_engine->Open()) ++opened;
        });
    }
    for (auto& t : openers) t.join();
    EXPECT_EQ(opened, 3);
    EXPECT_GT(_engine->Open()->Submit(Sample("a@example.com", 30), 10).id, 0);
}

TEST(SqliteReviewStoreTest, ANewFileIsReadableByItsOwnerOnly) {
    pm::test::TempDir dir;
    SqliteReviewStore store(dir / "reviews.db");
    // The store stays open during the checks because SQLite normally deletes the -wal file when
    // the last connection closes.
    store.Submit(Sample("a@example.com", 30), 10);
    for (const char* name : {"reviews.db", "reviews.db-wal"}) {
        struct stat info {};
        ASSERT_EQ(stat((dir / name).c_str(), &info), 0) << name;
        // The mask drops the file type bits and leaves the permissions; 0600 is read and write for
        // the owner alone. The log holds review data too, so it needs the same mode.
        EXPECT_EQ(info.st_mode & 0777, 0600) << name;
    }
}

TEST(SqliteReviewStoreTest, AFileOfTheFirstServerIsBroughtUpToDate) {
    pm::test::TempDir dir;
    {
        // Lives in its own block so that the file is closed before the store opens it.
        SqliteDatabase old(dir / "reviews.db", true);
        // This table has no state column and no history table beside it; opening the store has to
        // supply what is lacking.
        old.Execute(
            "CREATE TABLE reviews (id INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER NOT NULL,"
            " device_id TEXT NOT NULL, game_id TEXT NOT NULL, account TEXT NOT NULL, email TEXT NOT NULL,"
            " currency TEXT NOT NULL, item TEXT NOT NULL, item_value REAL NOT NULL, amount REAL NOT NULL,"
            " achievement TEXT NOT NULL)");
        // No id is given, so SQLite assigns 1 to the first row, the id looked up below.
        old.Execute(
            "INSERT INTO reviews (time, device_id, game_id, account, email, currency, item, item_value, amount,"
            " achievement) VALUES (1700000000, 'device-1', 'Pathmerge', 'a@example.com', 'a@example.com',"
            " 'Amazon', 'am_25', 25, 30, '{}')");
    }
    SqliteReviewStore store(dir / "reviews.db");
    auto old = store.Find(1);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->state, "waiting");
    // No history is invented for a row that was stored before history was kept.
    EXPECT_TRUE(store.History(1).empty());
    // The old row takes part in the pending rule like a new one: same account, same item, still
    // waiting.
    EXPECT_EQ(store.Submit(Sample("a@example.com", 30), 10).refusal,
              "a cash-out of this item for this account is already pending");
    EXPECT_TRUE(ReviewDecision::Apply(store, 1, Decision::Approve, "alice", "", 5).done);
    EXPECT_GT(store.Submit(Sample("b@example.com", 30), 10).id, 1);
}

TEST(PostgresReviewStoreTest, AnUnreachableServerIsAnErrorNamingIt) {
    try {
        // A host that begins with a slash is a socket folder to libpq, so this fails locally
        // without any network. The constructor itself must report it.
        PostgresReviewStore store("postgresql:///nothing?host=/nonexistent-folder&user=postgres", 1);
        ADD_FAILURE() << "connected";
    } catch (const PostgresError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot connect"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace pm::rewardd
