#include "tests/game/rewardclient/RewardClientKit.h"

#include <gtest/gtest.h>

namespace pm::test {
namespace {

using RdmNS::RdmApi;

struct AchievementTest : RewardClientFixture {
    // One run of the client: created, first frames played, destroyed.
    void Run() {
        CreateSdk();
        RunFor(0.1);
        sdk.reset();
    }
};

TEST_F(AchievementTest, StartUpsAndDistinctDatesAreCounted) {
    UseServer();
    const int64_t day1 = 1'767'225'600'000 + 3'600'000;  // 2026-01-01 01:00 UTC
    struct RunCase {
        int64_t timestampMs;
        int openTimes;
        int activeDay;
        const char* lastDate;
        bool dateChanged;
    };
    for (auto c : {RunCase{day1, 1, 1, "2026-01-01", false}, RunCase{day1 + 3'600'000, 2, 1, "2026-01-01", false},
                   RunCase{day1 + 86'400'000, 3, 2, "2026-01-02", true},
                   RunCase{day1 + 3 * 86'400'000LL, 4, 3, "2026-01-04", true}}) {
        server.SetTimestampMs(c.timestampMs);
        Log::Capture log;
        Run();
        EXPECT_EQ(preferences.GetInt("RDM_open_times"), c.openTimes);
        EXPECT_EQ(preferences.GetInt("RDM_active_day"), c.activeDay) << c.lastDate;
        EXPECT_EQ(preferences.GetString("RDM_last_date"), c.lastDate);
        EXPECT_TRUE(log.Contains(std::string("call timestamp succes and get ") + c.lastDate));
        EXPECT_EQ(log.Contains("date has updated and reset some achieve"), c.dateChanged) << c.lastDate;
    }
    // Saved, not only in memory.
    Preferences reread(dir / "preferences.json");
    EXPECT_EQ(reread.GetInt("RDM_active_day"), 3);
    EXPECT_EQ(server.TimeRequests(), 4);
}

TEST_F(AchievementTest, TheDateIsTheDevicesLocalDate) {
    UseServer();
    clock.SetLocalOffsetSeconds(-2 * 3600);
    server.SetTimestampMs(1'767'225'600'000 + 3'600'000);  // 01:00 UTC is 23:00 the day before
    Run();
    EXPECT_EQ(preferences.GetString("RDM_last_date"), "2025-12-31");
}

TEST_F(AchievementTest, TimeFailureStillCountsTheStartUp) {
    UseServer();
    server.SetTimeStatus(500);
    Log::Capture log;
    Run();
    EXPECT_EQ(preferences.GetInt("RDM_open_times"), 1);
    EXPECT_EQ(preferences.GetInt("RDM_active_day"), 0);
    EXPECT_TRUE(log.ContainsError("cal timestamp error 500 HTTP error 500"));
}

TEST_F(AchievementTest, CollectingCreditsTheBalanceAndRandomAmountsTheirTotal) {
    UseOffline();
    CreateSdk();
    struct Step {
        CoinRuleType type;
        float value;
        float balance;
        float randTotal;
    };
    for (auto s : {Step{CoinRuleType::Rand, 0.25f, 0.25f, 0.25f}, Step{CoinRuleType::Fixed, 1.f, 1.25f, 0.25f},
                   Step{CoinRuleType::Rand, 0.5f, 1.75f, 0.75f}, Step{CoinRuleType::Fixed, -2.f, -0.25f, 0.75f},
                   Step{CoinRuleType::Unknow, 1.f, 0.75f, 0.75f}}) {
        RdmApi::CollectCash(CanShowResult::Success("PayPal", true, PickCondition::direct, s.type, s.value));
        EXPECT_FLOAT_EQ(RdmApi::GetCash("PayPal"), s.balance);
        EXPECT_FLOAT_EQ(sdk->Achievements().GetRandCash("PayPal"), s.randTotal);
    }
    Preferences reread(dir / "preferences.json");
    EXPECT_FLOAT_EQ(reread.GetFloat("RDM_cash_amount_PayPal"), 0.75f);
    EXPECT_FLOAT_EQ(RdmApi::GetCash("Amazon"), 0.f);
}

TEST_F(AchievementTest, CountersAndItemReachability) {
    UseOffline();
    CreateSdk();
    RdmApi::SetLevel(12);
    RdmApi::IncShowAdNumber();
    RdmApi::IncShowAdNumber();
    sdk->Achievements().CountActiveDay("2026-01-01");
    sdk->Achievements().CountActiveDay("2026-01-02");
    EXPECT_EQ(RdmApi::GetLevel(), 12);
    EXPECT_EQ(RdmApi::GetShowAdNumber(), 2);
    EXPECT_EQ(RdmApi::GetDayActive(), 2);

    struct Case {
        const char* name;
        int value;
        bool reached;
    };
    for (auto c : {Case{"cp_level", 12, true}, Case{"cp_level", 13, false}, Case{"show_ad_number", 2, true},
                   Case{"show_ad_number", 3, false}, Case{"active_day", 2, true}, Case{"active_day", 3, false},
                   Case{"level", 1, false}, Case{"level", 0, true}})
        EXPECT_EQ((RdmItemCondition{c.name, c.value, "", "moreThan"}.IsReach()), c.reached) << c.name << c.value;

    RdmItem item{"PayPal", "pp10", 10, {{"cp_level", 10, "", "moreThan"}, {"active_day", 2, "", "moreThan"}}};
    EXPECT_FALSE(item.CanBuy());
    RdmApi::CollectCash(CanShowResult::Success("PayPal", true, PickCondition::nopop, CoinRuleType::Fixed, 10));
    EXPECT_TRUE(item.CanBuy());
    item.conditions.push_back({"show_ad_number", 5, "", "moreThan"});
    EXPECT_FALSE(item.CanBuy());
}

TEST_F(AchievementTest, ImplausibleTimesFromTheNetworkAreFailures) {
    UseServer();
    CreateSdk();
    for (int64_t ms : {INT64_MAX, int64_t{-5000}, int64_t{0}, int64_t{4'102'444'800'000}}) {
        server.SetTimestampMs(ms);
        int successes = 0;
        std::string failure;
        Lifetime owner;
        RdmApi::GetTimestampFromNetwork(
            owner, [&](int64_t) { ++successes; }, [&](int64_t, const std::string& message) { failure = message; });
        RunFor(0.1);
        EXPECT_EQ(successes, 0) << ms;
        EXPECT_NE(failure.find("not a plausible time"), std::string::npos) << ms << ": " << failure;
    }
}

TEST_F(AchievementTest, TimestampFromTheNetworkInSecondsUnlessTheOwnerIsGone) {
    UseServer();
    server.SetTimestampMs(1'767'225'600'999);
    CreateSdk();
    int64_t seconds = 0;
    int calls = 0;
    Lifetime owner;
    RdmApi::GetTimestampFromNetwork(
        owner, [&](int64_t s) { seconds = s, ++calls; }, [&](int64_t, const std::string&) { ++calls; });
    RunFor(0.1);
    EXPECT_EQ(seconds, 1'767'225'600);
    EXPECT_EQ(calls, 1);

    auto gone = std::make_unique<Lifetime>();
    RdmApi::GetTimestampFromNetwork(
        *gone, [&](int64_t) { ++calls; }, [&](int64_t, const std::string&) { ++calls; });
    gone.reset();
    RunFor(0.1);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace pm::test
