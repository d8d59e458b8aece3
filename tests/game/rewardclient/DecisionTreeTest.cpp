#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/HttpClient.h"
#include "game/rewardclient/CostTotalCashRule.h"
#include "game/rewardclient/EventWithCoolDown.h"
#include "game/rewardclient/EventWithInterval.h"
#include "game/rewardclient/EventWithRate.h"
#include "game/rewardclient/FixedCoinRule.h"
#include "game/rewardclient/RandCoinRule.h"
#include "game/rewardclient/RandCostTotalCashRule.h"
#include "game/rewardclient/RdmConfigManager.h"
#include "game/rewardclient/RdmPopManager.h"
#include "tests/game/rewardclient/RewardClientKit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace pm::RdmNS {
namespace {

// A balance keeper over real preferences; never started, so it asks no server.
struct TreeFixture : ::testing::Test {
    test::TempDir dir;
    Preferences preferences{dir / "preferences.json"};
    RdmStore store{preferences};
    HttpClient http;
    RdmCallbackManager callbacks{http, test::kKey};
    VirtualClock clock{1'767'225'600'000, 0};
    RdmAchievementManager achievements{store, callbacks, clock, "http://127.0.0.1:1/timestamp"};
    Random random{11};

    static PopRule Rule(const std::string& name, PickCondition pick, const std::string& param) {
        PopRule rule;
        rule.name = name;
        rule.pickCondition = pick;
        rule.param = param;
        rule.eventName = "MergePP";
        return rule;
    }
    static constexpr ValueLimit kAnyAmount{CashRuleManagerType::RandCostTotalCashRule, 0.f, 1.f};
};

TEST_F(TreeFixture, RateRuleLetsThroughExactlyTheDrawsBelowTheRate) {
    for (int rate : {0, 37, 100}) {
        Random replica(99);
        Random draws(99);
        EventWithRate rule(Rule("event_with_rate", PickCondition::direct, ""), std::make_unique<FixedCoinRule>(0.5f),
                           rate, draws);
        for (int i = 0; i < 500; ++i) {
            int r = replica.Range(0, 100);
            auto result = rule.CanShowAndCount("PayPal", true, kAnyAmount);
            if (r < rate) {
                EXPECT_TRUE(result.canShow) << rate << " " << r;
                EXPECT_FLOAT_EQ(result.value, 0.5f);
            } else {
                EXPECT_FALSE(result.canShow);
                EXPECT_EQ(result.reason, "block by rate " + std::to_string(r) + " " + std::to_string(rate));
            }
        }
    }
}

TEST_F(TreeFixture, IntervalRuleShowsOnceInEveryIntervalPlusOneRequests) {
    EventWithInterval rule(Rule("event_with_interval", PickCondition::direct, "2"),
                           std::make_unique<FixedCoinRule>(0.5f), 2);
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        auto result = rule.CanShowAndCount("PayPal", true, kAnyAmount);
        seen.push_back(result.canShow ? "shown" : result.reason);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"shown", "block by interval 2", "block by interval 1", "shown",
                                              "block by interval 2"}));
}

TEST_F(TreeFixture, IntervalRuleBlockedByValueIsJudgedAfreshNextTime) {
    EventWithInterval rule(Rule("event_with_interval", PickCondition::direct, "3"),
                           std::make_unique<FixedCoinRule>(0.5f), 3);
    auto blocked = rule.CanShowAndCount("PayPal", true, {CashRuleManagerType::CostTotalCashRule, 0.f, 0.5f});
    EXPECT_FALSE(blocked.canShow);
    EXPECT_EQ(blocked.reason, "block by value -1");
    auto next = rule.CanShowAndCount("PayPal", true, {CashRuleManagerType::CostTotalCashRule, 0.f, 0.6f});
    EXPECT_TRUE(next.canShow);
    EXPECT_EQ(rule.CanShowAndCount("PayPal", true, kAnyAmount).reason, "block by interval 3");
}

TEST_F(TreeFixture, CoolDownRuleFollowsTheDeviceClock) {
    EventWithCoolDown rule(Rule("event_with_cooldown", PickCondition::direct, "60"),
                           std::make_unique<FixedCoinRule>(0.5f), 60, clock);
    const int64_t start = 1'800'000'000'000;
    struct Step {
        int64_t offsetMs;
        bool shown;
    };
    for (auto step : {Step{0, true}, Step{30'000, false}, Step{60'000, false}, Step{60'999, false}, Step{61'000, true},
                      Step{100'000, false}, Step{121'000, false}, Step{122'000, true}}) {
        clock.SetUtcNowMs(start + step.offsetMs);
        auto result = rule.CanShowAndCount("PayPal", true, kAnyAmount);
        EXPECT_EQ(result.canShow, step.shown) << step.offsetMs;
        if (!step.shown) {
            EXPECT_EQ(result.reason.rfind("block by time ", 0), 0u) << result.reason;
        }
    }
    // A reward blocked by its value does not start a cool-down.
    EventWithCoolDown valueBlocked(Rule("event_with_cooldown", PickCondition::direct, "60"),
                                   std::make_unique<FixedCoinRule>(0.5f), 60, clock);
    EXPECT_FALSE(valueBlocked.CanShowAndCount("PayPal", true, {CashRuleManagerType::Unknow, 0, 0}).canShow);
    EXPECT_TRUE(valueBlocked.CanShowAndCount("PayPal", true, kAnyAmount).canShow);
}

TEST_F(TreeFixture, CashRuleTakesTheEntryWithTheLargestMinAmountNotAboveTheJudgeValue) {
    CashRule rule{"cost_total", {"0,0.1,0.2", "5,0.3,0.4", "10,0.5,0.6"}};
    CostTotalCashRule costTotal(rule, achievements, "PayPal");
    struct Case {
        float balance;
        float min;
        float max;
    };
    for (auto c : {Case{0, 0.1f, 0.2f}, Case{4.99f, 0.1f, 0.2f}, Case{5, 0.3f, 0.4f}, Case{7, 0.3f, 0.4f},
                   Case{10, 0.5f, 0.6f}, Case{1000, 0.5f, 0.6f}}) {
        store.SetFloat("cash_amount_PayPal", c.balance);
        auto limit = costTotal.GetNextValueLimit();
        ASSERT_TRUE(limit) << c.balance;
        EXPECT_EQ(limit->cashRuleManagerType, CashRuleManagerType::CostTotalCashRule);
        EXPECT_FLOAT_EQ(limit->minLimit, c.min) << c.balance;
        EXPECT_FLOAT_EQ(limit->maxLimit, c.max) << c.balance;
    }
    Log::Capture log;
    store.SetFloat("cash_amount_PayPal", 7);
    costTotal.GetNextValueLimit();
    EXPECT_TRUE(log.Contains("pick CostTotalCashRule params amount:5[0.3,0.4]"));

    // Below every entry: the first one.
    CostTotalCashRule high(CashRule{"cost_total", {"1,0.7,0.8", "5,0.3,0.4"}}, achievements, "PayPal");
    store.SetFloat("cash_amount_PayPal", 0.5f);
    EXPECT_FLOAT_EQ(high.GetNextValueLimit()->minLimit, 0.7f);
}

TEST_F(TreeFixture, RandCostTotalJudgesTheRandomTotalAndBadEntriesAreSkipped) {
    Log::Capture log;
    RandCostTotalCashRule rule(CashRule{"rand_cost_total", {"0,0.1,0.2", "abc", "3,1", "5,0.3,0.4"}}, achievements,
                               "Amazon");
    EXPECT_EQ(rule.Params().size(), 2u);
    EXPECT_TRUE(log.ContainsError("parse the cash rule with exception:"));
    store.SetFloat("cash_amount_Amazon", 100);
    store.SetFloat("rand_cash_amount_Amazon", 6);
    auto limit = rule.GetNextValueLimit();
    EXPECT_EQ(limit->cashRuleManagerType, CashRuleManagerType::RandCostTotalCashRule);
    EXPECT_FLOAT_EQ(limit->minLimit, 0.3f);
    EXPECT_TRUE(log.Contains("pick RandCostTotalCashRule params amount:5[0.3,0.4]"));

    CostTotalCashRule empty(CashRule{"cost_total", {"x"}}, achievements, "Amazon");
    EXPECT_FALSE(empty.GetNextValueLimit());
}

TEST_F(TreeFixture, FixedCoinStaysBelowTheBalanceRulesUpperBound) {
    struct Case {
        ValueLimit limit;
        float amount;
    };
    FixedCoinRule fixed(0.5f);
    for (auto c : {Case{{CashRuleManagerType::CostTotalCashRule, 0.f, 0.5f}, -1.f},
                   Case{{CashRuleManagerType::CostTotalCashRule, 0.f, 0.6f}, 0.5f},
                   Case{{CashRuleManagerType::RandCostTotalCashRule, 0.f, 0.1f}, 0.5f},
                   Case{{CashRuleManagerType::Unknow, 0.f, 9.f}, -1.f}})
        EXPECT_FLOAT_EQ(fixed.GetValue(c.limit), c.amount) << static_cast<int>(c.limit.cashRuleManagerType);
    EXPECT_EQ(fixed.GetCoinRuleType(), CoinRuleType::Fixed);
}

TEST_F(TreeFixture, DoubleRuleReportsHalfOfTheDrawnAmount) {
    EventWithRate rule(Rule("event_with_rate", PickCondition::doubleRule, "100"),
                       std::make_unique<RandCoinRule>(random), 100, random);
    float low = 1, high = 0;
    for (int i = 0; i < 2000; ++i) {
        auto result = rule.CanShowAndCount("PayPal", true, {CashRuleManagerType::CostTotalCashRule, 0.2f, 0.4f});
        ASSERT_TRUE(result.canShow);
        EXPECT_EQ(result.pickCondition, PickCondition::doubleRule);
        EXPECT_EQ(result.coinRuleType, CoinRuleType::Rand);
        low = std::min(low, result.value);
        high = std::max(high, result.value);
    }
    EXPECT_GE(low, 0.1f);
    EXPECT_LE(high, 0.2f);
    EXPECT_LT(low, 0.11f);
    EXPECT_GT(high, 0.19f);
}

TEST_F(TreeFixture, PopManagerRefusesWithAReasonAndNeverCrashes) {
    auto config = RdmConfigManager::Parse(test::ConfigText({
        test::CurrencyJson("PayPal", "cost_total", {"0,0.1,0.2"},
                           {test::PopRuleJson("event_with_rate", "direct", "100", "MergePP"),
                            test::PopRuleJson("event_with_lottery", "direct", "100", "Other")}),
        test::CurrencyJson("Gems", "gem_total", {"0,1,2"},
                           {test::PopRuleJson("event_with_rate", "direct", "100", "E")}),
        test::CurrencyJson("Stars", "cost_total", {}, {test::PopRuleJson("event_with_rate", "direct", "100", "E")}),
        test::CurrencyJson("Bad", "cost_total", {"0,1,2"},
                           {test::PopRuleJson("event_with_rate", "direct", "lots", "E"),
                            test::PopRuleJson("event_with_rate", "direct", "100", "F", "fixed_coin", "much")}),
    }));
    ASSERT_TRUE(config);
    RdmPopManager pop(*config, achievements, random, clock);
    struct Case {
        const char* currency;
        const char* event;
        const char* reason;
    };
    for (auto c :
         {Case{"Ruby", "MergePP", "not find this currency Ruby"},
          Case{"PayPal", "LevelPP", "not found this event pop manager"},
          Case{"PayPal", "Other", "not found this event pop manager"},
          Case{"Gems", "E", "no known cash rule for currency Gems"},
          Case{"Stars", "E", "no cash rule entry for currency Stars"},
          Case{"Bad", "E", "not found this event pop manager"}, Case{"Bad", "F", "not found this event pop manager"}}) {
        auto result = pop.ShowCollectWithEvent(c.currency, c.event);
        EXPECT_FALSE(result.canShow) << c.currency << " " << c.event;
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_FLOAT_EQ(result.value, 0.f);
    }
    auto ok = pop.ShowCollectWithEvent("PayPal", "MergePP");
    EXPECT_TRUE(ok.canShow);
    EXPECT_EQ(ok.currency, "PayPal");
    EXPECT_TRUE(ok.isFloat);
    EXPECT_EQ(ok.pickCondition, PickCondition::direct);
    EXPECT_GE(ok.value, 0.1f);
    EXPECT_LE(ok.value, 0.2f);
}

TEST_F(TreeFixture, TheReferenceServersSampleConfigurationBuildsEveryCurrency) {
    std::ifstream in(std::filesystem::path(PM_SOURCE_DIR) / "assets/rewardd/config.json");
    if (!in) GTEST_SKIP() << "no sample configuration in assets/rewardd";
    auto data = nlohmann::ordered_json::parse(in);
    auto config = RdmConfigManager::Parse(nlohmann::ordered_json{{"isSuccess", true}, {"data", data}}.dump());
    ASSERT_TRUE(config);
    ASSERT_EQ(config->currencyMap.size(), data["mulit_currency"].size());
    RdmPopManager pop(*config, achievements, random, clock);
    for (const auto& [name, currency] : config->currencyMap) {
        ASSERT_NE(pop.Find(name), nullptr) << name;
        EXPECT_TRUE(pop.Find(name)->HasCashRule()) << name;
    }
    EXPECT_TRUE(pop.ShowCollectWithEvent("PayPal", "FreePP").canShow);
}

TEST_F(TreeFixture, LaterRuleForTheSameEventReplacesTheEarlier) {
    auto config = RdmConfigManager::Parse(test::ConfigText(
        {test::CurrencyJson("PayPal", "cost_total", {"0,0.1,0.2"},
                            {test::PopRuleJson("event_with_rate", "direct", "0", "MergePP"),
                             test::PopRuleJson("event_with_rate", "nopop", "100", "MergePP", "fixed_coin", "0.15")})}));
    RdmPopManager pop(*config, achievements, random, clock);
    auto result = pop.ShowCollectWithEvent("PayPal", "MergePP");
    EXPECT_TRUE(result.canShow);
    EXPECT_EQ(result.pickCondition, PickCondition::nopop);
    EXPECT_EQ(result.coinRuleType, CoinRuleType::Fixed);
    EXPECT_FLOAT_EQ(result.value, 0.15f);
}

}  // namespace
}  // namespace pm::RdmNS
