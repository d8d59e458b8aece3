#include "server/ReviewStore.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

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
        ReviewStore store(dir / "reviews.db");
        first = store.Add(Sample("a@example.com", 30.25));
        second = store.Add(Sample("b@example.com", 25));
        EXPECT_GT(second, first);
    }
    ReviewStore store(dir / "reviews.db");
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
    EXPECT_GT(store.Add(Sample("c@example.com", 40)), second);
}

TEST(ReviewStoreTest, TextIsStoredAsItCameAndUnknownIdsAreEmpty) {
    ReviewStore store(":memory:");
    auto hostile = Sample("x'); DROP TABLE reviews; --@example.com", 25);
    hostile.deviceId = std::string("nul\0inside", 10);
    auto id = store.Add(hostile);
    auto found = store.Find(id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->account, hostile.account);
    EXPECT_EQ(found->deviceId, hostile.deviceId);
    EXPECT_FALSE(store.Find(id + 1));
    EXPECT_EQ(store.Count(), 1);
}

}  // namespace
}  // namespace pm::rewardd
