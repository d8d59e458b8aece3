/*
 * Checks the daily free request and the coupon guarantee kept in the spin record. Tests change the
 * record through one controller, then call Restart() and ask a new controller over the reopened
 * store, so the answer must come from stored data and not from memory.
 */
#include "game/spin/SpinDbController.h"

#include "engine/core/ServiceRegistry.h"
#include "tests/support/StoreKit.h"

#include <gtest/gtest.h>

namespace pm::test {
namespace {

struct SpinDbControllerTest : ::testing::Test, StoreKit {
    std::unique_ptr<SpinDbController> spin;
    // Destroys the old controller before the store is reopened. A reference from an earlier call
    // dangles afterwards, so tests go on through spin or the newly returned reference.
    SpinDbController& Restart() {
        spin.reset();
        spin = std::make_unique<SpinDbController>(Reopen());
        return *spin;
    }
};

TEST_F(SpinDbControllerTest, AFreshRecordIsStoredUnderItsFieldNames) {
    SpinDbController& s = Restart();
    EXPECT_FALSE(s.IsMustRewardCoupon());
    EXPECT_EQ(Stored("DbSpin"), (nlohmann::json{{"Id", 1}, {"LastTimeStampDays", 0}, {"UnGainCouponTimes", 0}}));
}

// Local days start at midnight UTC+8: 23:59 local is still the same day, 00:00 the next.
TEST_F(SpinDbControllerTest, TheFirstRequestOfALocalDayIsFreeAndTheSecondNeedsAVideo) {
    SpinDbController& s = Restart();
    // Takes kNow as 08:00 local: 16 hours later is midnight, and 60 seconds less gives 23:59.
    const int64_t lateToday = kNow + 16 * 3600 - 60;
    EXPECT_FALSE(s.IsNeedAd(kNow));
    s.UpdateFreeTimeStamp(kNow);
    EXPECT_TRUE(s.IsNeedAd(kNow + 60));
    EXPECT_TRUE(s.IsNeedAd(lateToday));
    EXPECT_FALSE(s.IsNeedAd(lateToday + 60));
    EXPECT_TRUE(Restart().IsNeedAd(kNow + 3600));
    EXPECT_EQ(Stored("DbSpin")["LastTimeStampDays"], TimeHelper::TimeStampToDays(kNow));
}

TEST_F(SpinDbControllerTest, TheGuaranteeHoldsAtExactlyFourMissesAndACouponEndsIt) {
    SpinDbController& s = Restart();
    for (int miss = 1; miss <= 5; ++miss) {
        s.UnGainCouponCounts();
        // The guarantee is an equality, not a threshold: the fifth miss turns it off again.
        EXPECT_EQ(s.IsMustRewardCoupon(), miss == 4) << miss;
    }
    EXPECT_EQ(Restart().Data().UnGainCouponTimes, 5);
    spin->GainCoupon();
    EXPECT_EQ(Restart().Data().UnGainCouponTimes, 0);
}

TEST_F(SpinDbControllerTest, TheRegistryBuildsItWithTheStore) {
    ServiceRegistry registry;
    registry.BindInstance<IWriteable>(Reopen());
    registry.Bind<ISpinDb, SpinDbController>();
    EXPECT_FALSE(registry.Get<ISpinDb>().IsMustRewardCoupon());
}

}  // namespace
}  // namespace pm::test
