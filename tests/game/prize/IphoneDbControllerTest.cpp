/*
 * Checks the saved state of a prize event: its seven sign-ins, the daily free draw, the rewarded
 * tasks and the final claim. Times are passed in as seconds, so a test moves through the days
 * without a running clock, and Restart reopens the store to show what was kept.
 */
#include "game/prize/IphoneDbController.h"

#include "tests/support/StoreKit.h"

#include <gtest/gtest.h>

namespace pm::test {
namespace {

struct IphoneDbControllerTest : ::testing::Test, StoreKit {
    std::unique_ptr<IphoneDbController> db;
    IphoneDbController& Restart() {
        // The old controller goes before Reopen replaces the store it works on; references from an
        // earlier Restart dangle afterwards.
        db.reset();
        db = std::make_unique<IphoneDbController>(Reopen());
        return *db;
    }
    int TodayIndex(int64_t now, bool& needSign) { return db->GetTodayIndex(now, needSign); }
};

TEST_F(IphoneDbControllerTest, AFreshInstallStartsTheEventWithFourStoredRecords) {
    IphoneDbController& d = Restart();
    EXPECT_FALSE(d.IsGetIphone());
    EXPECT_EQ(d.HasSignDays(), 0);
    bool needSign = false;
    EXPECT_EQ(TodayIndex(kNow, needSign), 0);
    EXPECT_TRUE(needSign);
    EXPECT_TRUE(d.LuckIsFree(kNow));
    EXPECT_TRUE(d.HasGetTaskNames().empty());
    EXPECT_EQ(Stored("IphoneMainData"), (nlohmann::json{{"Id", 1}, {"IsGetIphone", false}}));
    EXPECT_EQ(Stored("IphoneSigninData"),
              (nlohmann::json{{"Id", 1}, {"StartSignTimeStamp", 0}, {"SignRecords", nlohmann::json::array()}}));
    EXPECT_EQ(Stored("IphoneLuckData"), (nlohmann::json{{"Id", 1}, {"StartSignTimeStamp", 0}, {"HasLuckTimes", 0}}));
    EXPECT_EQ(Stored("IphoneTaskData"), (nlohmann::json{{"Id", 1}, {"GetTaskNames", nlohmann::json::array()}}));
}

TEST_F(IphoneDbControllerTest, SignInSkipsMissedDaysAndStopsAtSeven) {
    Restart();
    const int32_t d0 = TimeHelper::TimeStampToDays(kNow);
    db->SignIn(kNow);
    // Starts as true so that the false below proves the call has written it.
    bool needSign = true;
    EXPECT_EQ(TodayIndex(kNow + 3600, needSign), 0);
    EXPECT_FALSE(needSign);
    // Day D+1 skipped; on D+2 today's sign-in would take place 1.
    EXPECT_EQ(TodayIndex(kNow + 2 * kDay, needSign), 1);
    EXPECT_TRUE(needSign);
    db->SignIn(kNow + 2 * kDay);
    // A second sign-in on the same day is ignored, so two records remain.
    db->SignIn(kNow + 2 * kDay + 60);
    EXPECT_EQ(Restart().Signin().SignRecords, (std::vector<int32_t>{d0, d0 + 2}));
    EXPECT_EQ(db->Signin().StartSignTimeStamp, kNow);
    // Once today is signed the index is that of today's own record, 1, and not the next free
    // place.
    EXPECT_EQ(TodayIndex(kNow + 2 * kDay, needSign), 1);
    EXPECT_FALSE(needSign);
    // Days 3 to 7 add five records to the two there are. With seven, the index stays at 7 and no
    // sign-in is asked for.
    for (int day = 3; day < 8; ++day) db->SignIn(kNow + day * kDay);
    EXPECT_EQ(db->HasSignDays(), 7);
    EXPECT_EQ(TodayIndex(kNow + 20 * kDay, needSign), 7);
    EXPECT_FALSE(needSign);
}

TEST_F(IphoneDbControllerTest, TheLuckyDrawIsFreeOnceADay) {
    Restart();
    EXPECT_TRUE(db->LuckIsFree(kNow));
    db->LuckSuc(kNow);
    EXPECT_FALSE(db->LuckIsFree(kNow + 60));
    // A further draw on the same day is not free but still counts, which makes two.
    db->LuckSuc(kNow + 120);
    EXPECT_EQ(Restart().Luck().HasLuckTimes, 2);
    EXPECT_FALSE(db->LuckIsFree(kNow + 180));
    EXPECT_TRUE(db->LuckIsFree(kNow + kDay));
    // The first draw of a new day starts the count again at 1. Here StartSignTimeStamp holds a day
    // number, while the sign-in record keeps seconds under the same name.
    db->LuckSuc(kNow + kDay);
    EXPECT_EQ(db->Luck().HasLuckTimes, 1);
    EXPECT_EQ(db->Luck().StartSignTimeStamp, TimeHelper::TimeStampToDays(kNow + kDay));
}

TEST_F(IphoneDbControllerTest, ATaskIsRewardedOnceAndTheClaimEndsTheEventForGood) {
    Restart();
    db->GetTaskReward("TaskiP2");
    // The repeated name is not added again, and the list keeps the order in which tasks were first
    // rewarded.
    db->GetTaskReward("TaskiP2");
    db->GetTaskReward("TaskiP1");
    db->GetIphoneSuc();
    IphoneDbController& d = Restart();
    EXPECT_EQ(d.HasGetTaskNames(), (std::vector<std::string>{"TaskiP2", "TaskiP1"}));
    EXPECT_TRUE(d.IsGetIphone());
}

}  // namespace
}  // namespace pm::test
