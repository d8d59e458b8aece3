#include "server/SqliteReviewStore.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pm::rewardd {
namespace {

Review Sample(const std::string& account, double amount) {
    Review review;
    review.time = 1'700'000'000;
    review.deviceId = "device-1";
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

TEST(ReviewStoreTest, ReviewsSurviveReopeningAndIdsKeepGrowing) {
    pm::test::TempDir dir;
    int64_t first = 0;
    int64_t second = 0;
    {
        SqliteReviewStore store(dir / "reviews.db");
        first = store.Submit(Sample("a@example.com", 30.25), 10).id;
        second = store.Submit(Sample("b@example.com", 25), 10).id;
        EXPECT_GT(second, first);
    }
    SqliteReviewStore store(dir / "reviews.db");
    EXPECT_EQ(store.Count(), 2);
    auto found = store.Find(first);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, first);
    EXPECT_EQ(found->time, 1'700'000'000);
    EXPECT_EQ(found->account, "a@example.com");
    EXPECT_EQ(found->currency, "Amazon");
    EXPECT_EQ(found->item, "am_25");
    EXPECT_DOUBLE_EQ(found->itemValue, 25);
    EXPECT_DOUBLE_EQ(found->amount, 30.25);
    EXPECT_EQ(found->achievement, R"({"RDM_open_times":"4"})");
    EXPECT_GT(store.Submit(Sample("c@example.com", 40), 10).id, second);
}

TEST(ReviewStoreTest, TextIsStoredAsItCameAndUnknownIdsAreEmpty) {
    SqliteReviewStore store(":memory:");
    auto hostile = Sample("x'); DROP TABLE reviews; --@example.com", 25);
    hostile.deviceId = std::string("nul\0inside", 10);
    auto id = store.Submit(hostile, 10).id;
    auto found = store.Find(id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->account, hostile.account);
    EXPECT_EQ(found->deviceId, hostile.deviceId);
    EXPECT_FALSE(store.Find(id + 1));
    EXPECT_EQ(store.Count(), 1);
}

TEST(ReviewStoreTest, ANewFileIsReadableByItsOwnerOnly) {
    pm::test::TempDir dir;
    SqliteReviewStore store(dir / "reviews.db");
    store.Submit(Sample("a@example.com", 30), 10);
    for (const char* name : {"reviews.db", "reviews.db-wal"}) {
        struct stat info {};
        ASSERT_EQ(stat((dir / name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600) << name;
    }
}

TEST(ReviewStoreTest, AFileOfTheFirstServerIsBroughtUpToDate) {
    pm::test::TempDir dir;
    {
        SqliteDatabase old(dir / "reviews.db", true);
        old.Execute(
            "CREATE TABLE reviews (id INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER NOT NULL,"
            " device_id TEXT NOT NULL, game_id TEXT NOT NULL, account TEXT NOT NULL, email TEXT NOT NULL,"
            " currency TEXT NOT NULL, item TEXT NOT NULL, item_value REAL NOT NULL, amount REAL NOT NULL,"
            " achievement TEXT NOT NULL)");
        old.Execute(
            "INSERT INTO reviews (time, device_id, game_id, account, email, currency, item, item_value, amount,"
            " achievement) VALUES (1700000000, 'device-1', 'Pathmerge', 'a@example.com', 'a@example.com',"
            " 'Amazon', 'am_25', 25, 30, '{}')");
    }
    SqliteReviewStore store(dir / "reviews.db");
    auto old = store.Find(1);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->state, "waiting");
    EXPECT_EQ(store.Submit(Sample("a@example.com", 30), 10).refusal,
              "a cash-out of this item for this account is already pending");
    EXPECT_GT(store.Submit(Sample("b@example.com", 30), 10).id, 1);
}

TEST(ReviewStoreTest, RefusedSubmissionsStoreNothing) {
    SqliteReviewStore store(":memory:");
    EXPECT_GT(store.Submit(Sample("a@example.com", 30), 2).id, 0);
    EXPECT_FALSE(store.Submit(Sample("a@example.com", 30), 2).refusal.empty());
    EXPECT_GT(store.Submit(Sample("b@example.com", 30), 2).id, 0);
    auto third = store.Submit(Sample("c@example.com", 30), 2);
    EXPECT_EQ(third.id, 0);
    EXPECT_EQ(third.refusal, "too many cash-out requests from this device in the last hour");
    EXPECT_EQ(store.Count(), 2);
}

}  // namespace
}  // namespace pm::rewardd
