/*
 * Checks the twelve slots of the spin wheel: where their amounts come from, how their weights
 * follow the fragments already owned, and which slot a spin lands on. The fixture serves a
 * configuration to the reward client, which must be loaded before a SpinConfigEx is built from it.
 * Balances live in the reward client behind static calls, so a test changes them there and the
 * wheel sees them. UISpin joins the parts: ChooseSlot picks a slot, and RewardDb credits it and
 * updates the count of spins without a coupon.
 */
#include "game/spin/SpinConfigEx.h"

#include "game/reward/IFxController.h"
#include "game/shell/GameConst.h"
#include "game/spin/UISpin.h"
#include "tests/game/rewardclient/RewardClientKit.h"

#include <gtest/gtest.h>

#include <map>

namespace pm::test {
namespace {

using RdmNS::RdmApi;

// Keeps the coupon-less spin count as the store does.
struct FakeSpinDb final : ISpinDb {
    int unGain = 0;
    bool IsNeedAd(int64_t) override { return false; }
    void UpdateFreeTimeStamp(int64_t) override {}
    // The guarantee holds at exactly four misses. RewardDb keeps the count moving through the two
    // methods below: a miss adds one, a coupon sets it back to zero.
    bool IsMustRewardCoupon() const override { return unGain == 4; }
    void UnGainCouponCounts() override { ++unGain; }
    void GainCoupon() override { unGain = 0; }
};

// Credits straight to the reward client, as the bridge's LocalAddMoney does; nothing else is asked of it here.
struct CreditingFx final : IFxController {
    // Config returns a reference, so the empty optional has to be a member that outlives the call.
    std::optional<RdmNS::RdmConfig> none;
    const std::optional<RdmNS::RdmConfig>& Config() const override { return none; }
    bool HasFx() const override { return true; }
    void ShowFreePP() override {}
    void ShowFreeAM() override {}
    void ShowMerge() override {}
    void ShowBigNumber(Crood) override {}
    void ShowLevelPP() override {}
    void ShowLevelAM() override {}
    void ShowMergePP() override {}
    void ShowMergeAM() override {}
    void ShowPassLevel() override {}
    void ShowSign(int) override {}
    void LocalAddMoney(const std::string& currency, float amount) override {
        RdmApi::CollectCash(CanShowResult::Success(currency, true, PickCondition::nopop, CoinRuleType::Fixed, amount));
    }
    bool TryGetEventResult(const std::string&, const std::string&, CanShowResult&) override { return false; }
    void ShowFxEvent(const std::string&, const std::string&, std::any) override {}
    void ShowFxEvent(const std::string&, const CanShowResult&, std::any) override {}
};

// The sample configuration's spin part: fixed amounts for the cash slots, one fragment per fragment slot, and the
// fragment maxima as the first cash-out items.
std::string SpinConfig() {
    auto fixed = [](const char* event, const char* amount) {
        return PopRuleJson("event_with_rate", "nopop", "100", event, "fixed_coin", amount);
    };
    return ConfigText({
        CurrencyJson("PayPal", "rand_cost_total", {"0,1,2"}, {fixed("PP5", "5"), fixed("PP20", "20")},
                     {ItemJson("pp10", "10")}),
        CurrencyJson("Amazon", "rand_cost_total", {"0,1,2"}, {fixed("AM5", "5"), fixed("AM20", "20")},
                     {ItemJson("am10", "10")}),
        CurrencyJson("PPBIG", "rand_cost_total", {"0,1,2"}, {fixed("PuzzlePP", "1")}, {ItemJson("ppbig", "100")}),
        CurrencyJson("AMBIG", "rand_cost_total", {"0,1,2"}, {fixed("PuzzleAM", "1")}, {ItemJson("ambig", "100")}),
        CurrencyJson("iPhone", "rand_cost_total", {"0,1,2"}, {fixed("PuzzleiP", "1")}, {ItemJson("iphone", "50")}),
        CurrencyJson("PS5", "rand_cost_total", {"0,1,2"}, {fixed("PuzzlePS5", "2")}, {ItemJson("ps5", "50")}),
    });
}

struct SpinConfigExTest : RewardClientFixture {
    FakeSpinDb spinDb;
    Random draws{11};

    // The reply is set before the SDK is created, so the first request already finds it. Without
    // the wait for loading, the wheel would be built before its amounts are known.
    void Open(const std::string& config = SpinConfig()) {
        UseServer();
        server.SetConfigReply(FakeReply::Json(config));
        CreateSdk();
        OpenOutcome outcome;
        Init(outcome);
        RunUntilLoaded();
        ASSERT_EQ(outcome.successes, 1);
    }
    // Adds to the balance instead of setting it, and a negative amount lowers it; callers that
    // want a fixed total pass the difference.
    void Own(const std::string& currency, float amount) {
        RdmApi::CollectCash(CanShowResult::Success(currency, true, PickCondition::nopop, CoinRuleType::Fixed, amount));
    }
    std::vector<int32_t> WeightsAfterADraw(SpinConfigEx& config) {
        // The weights are brought up to date by a draw, so one is made first and its result is
        // dropped.
        config.WeightRan();
        std::vector<int32_t> weights;
        for (int i = 0; i < config.Count(); ++i) weights.push_back(config.GetSpinConfigByIndex(i)->Weight);
        return weights;
    }
};

TEST_F(SpinConfigExTest, TwelveSlotsTakeTheirEventAmountsFromTheRewardClient) {
    Open();
    SpinConfigEx config(spinDb, draws);
    ASSERT_EQ(config.Count(), 12);
    // Slots 6 and 8 share a currency but not an event: the amount 2 configured for PuzzlePS5
    // appears in slot 8, while slot 6 shows 1.
    const std::vector<std::pair<std::string, float>> expected = {
        {"iPhone", 1}, {"AMBIG", 1}, {"iPhone", 1}, {"PPBIG", 1}, {"Amazon", 20}, {"PayPal", 5},
        {"PS5", 1},    {"PPBIG", 1}, {"PS5", 2},    {"AMBIG", 1}, {"PayPal", 20}, {"Amazon", 5}};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(config.GetSpinConfigByIndex(i)->Currency, expected[i].first) << i;
        EXPECT_FLOAT_EQ(config.GetSpinConfigByIndex(i)->Amount, expected[i].second) << i;
        // Twelve slots share the circle, 360 / 12 = 30 degrees apart.
        EXPECT_FLOAT_EQ(config.AngleClockwishByIndex(i), 30.f * i);
    }
    EXPECT_EQ(config.GetSpinConfigByIndex(12), nullptr);
    EXPECT_EQ(config.GetSpinConfigByIndex(3)->ToString(), "Currency :PPBIG EventName=PuzzlePP Amount=1");
    int index = 0;
    EXPECT_TRUE(config.TryGetConfigIndex("PP20", index));
    EXPECT_EQ(index, 10);
    EXPECT_FALSE(config.TryGetConfigIndex("nothing", index));
    // A failed search overwrites the index with -1, so the 10 found before does not survive.
    EXPECT_EQ(index, -1);
    std::vector<int> indexes;
    EXPECT_TRUE(config.TryGetConfigIndexByCurrency("PS5", indexes));
    EXPECT_EQ(indexes, (std::vector<int>{6, 8}));
    // The wheel has no coupon slot until coupon mode is switched on.
    EXPECT_EQ(config.GetCouponItemIndex(), -1);
}

TEST_F(SpinConfigExTest, FragmentMaximaComeFromTheFirstCashOutItemsElseTheDefaults) {
    Open(ConfigText({CurrencyJson("PPBIG", "rand_cost_total", {"0,1,2"}, nlohmann::ordered_json::array(),
                                  {ItemJson("ppbig", "80")}),
                     CurrencyJson("PS5", "rand_cost_total", {"0,1,2"}, nlohmann::ordered_json::array(),
                                  {ItemJson("ps5", "0")})}));
    SpinConfigEx config(spinDb, draws);
    const std::vector<std::pair<std::string, float>> expected = {
        {"PPBIG", 80}, {"AMBIG", 100}, {"PS5", 50}, {"iPhone", 50}};
    EXPECT_EQ(config.LoadFragConfig(), expected);
    Log::Capture log;
    // An unknown currency gets a maximum of 1 and a log entry.
    EXPECT_FLOAT_EQ(config.GetFragMax("Gold"), 1.f);
    EXPECT_TRUE(log.Contains("GetFragMax--- 不存在：Gold"));
}

TEST_F(SpinConfigExTest, FragmentWeightsFallAsFragmentsAreCollected) {
    Open();
    struct Case {
        float ownedPP;
        int32_t weight;
    };
    // The weight is the maximum less one less the amount owned: 100 - 1 - 50 = 49. It is not held
    // at zero, so owning 150 gives -51.
    for (Case c : {Case{0, 99}, Case{50, 49}, Case{99, 0}, Case{100, -1}, Case{150, -51}}) {
        // Balances carry over from one case to the next, so the difference to the wanted total is
        // added.
        Own("PPBIG", c.ownedPP - RdmApi::GetCash("PPBIG"));
        SpinConfigEx config(spinDb, draws);
        EXPECT_EQ(WeightsAfterADraw(config)[3], c.weight) << c.ownedPP;
    }
}

TEST_F(SpinConfigExTest, WithNoFragmentsOnlySixSlotsWeigh) {
    Open();
    SpinConfigEx config(spinDb, draws);
    // In each pair of slots of one fragment currency a single slot weighs, with 99 for a maximum
    // of 100 and 49 for a maximum of 50. The two small cash slots weigh 50, and the twenty-dollar
    // slots weigh nothing because the 2 % rule draws them. The sum is 396.
    EXPECT_EQ(WeightsAfterADraw(config), (std::vector<int32_t>{0, 99, 49, 99, 0, 50, 0, 0, 49, 0, 0, 50}));
}

TEST_F(SpinConfigExTest, ASumOfZeroOrBelowDrawsSlotZero) {
    Open();
    // Zero: 50 + 50 for the cash slots against 0 - 50 - 25 - 25 for the fragments.
    Own("PPBIG", 99);
    Own("AMBIG", 149);
    Own("iPhone", 74);
    Own("PS5", 74);
    SpinConfigEx zero(spinDb, draws);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(zero.WeightRan(), 0);
    // This raises PPBIG to 299 and its weight to 100 - 1 - 299 = -200, so the sum falls below
    // zero.
    Own("PPBIG", 200);
    SpinConfigEx negative(spinDb, draws);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(negative.WeightRan(), 0);
}

// Over many spins: the 2 % rule gives "AM20" and "PP20" half each, and the weighted draw follows 99:49:99:50:49:50.
TEST_F(SpinConfigExTest, SpinsFollowTheTwoPercentRuleAndTheWeights) {
    Open();
    SpinConfigEx config(spinDb, draws);
    constexpr int kSpins = 40000;
    std::map<int, int> hits;
    for (int i = 0; i < kSpins; ++i) ++hits[config.Spin()];
    auto share = [&](int slot) { return static_cast<double>(hits[slot]) / kSpins; };
    EXPECT_NEAR(share(4), 0.01, 0.003);
    EXPECT_NEAR(share(10), 0.01, 0.003);
    const std::map<int, double> weights = {{1, 99}, {2, 49}, {3, 99}, {5, 50}, {8, 49}, {11, 50}};
    // The weighted draw gets the 98 % that the rule leaves: a weight of 99 gives 0.98 * 99 / 396 =
    // 0.245. The tolerance of 0.01 is over four standard deviations at this number of spins.
    for (auto [slot, weight] : weights) EXPECT_NEAR(share(slot), 0.98 * weight / 396, 0.01) << slot;
    for (int never : {0, 6, 7, 9}) EXPECT_EQ(hits[never], 0) << never;
}

TEST_F(SpinConfigExTest, CouponModePutsOneCouponAtTheTwentyDollarPlacesDrawnOnlyByTheRule) {
    Open();
    SpinConfigEx config(spinDb, draws);
    config.UpdateSpinConfigsToCoupleConfigs();
    for (int slot : {4, 10}) {
        const auto* coupon = config.GetSpinConfigByIndex(slot);
        EXPECT_EQ(coupon->Currency, "Custom_Coupon");
        EXPECT_TRUE(coupon->IsNullEvent());
        EXPECT_FLOAT_EQ(coupon->Amount, 1);
        // Weight 0 keeps the coupons out of the weighted draw, which leaves the 2 % rule and the
        // guarantee as their ways in.
        EXPECT_EQ(coupon->Weight, 0);
    }
    EXPECT_EQ(config.GetCouponItemIndex(), 4);
    int fixedAt4 = 0, fixedAt10 = 0, fired = 0;
    for (int i = 0; i < 20000; ++i) {
        int index = -1;
        // False means that the rule did not fire, and the spin would go on to the weighted draw.
        // About 400 of the 20000 tries should fire.
        if (!config.TryFixRan(index)) continue;
        ++fired;
        fixedAt4 += index == 4;
        fixedAt10 += index == 10;
    }
    EXPECT_EQ(fixedAt4 + fixedAt10, fired);
    EXPECT_NEAR(fired / 20000.0, 0.02, 0.005);
    // The split is measured over the roughly 400 hits, hence the wide tolerance.
    EXPECT_NEAR(static_cast<double>(fixedAt4) / fired, 0.5, 0.12);
    for (int i = 0; i < 2000; ++i) {
        const int slot = config.WeightRan();
        EXPECT_NE(slot, 4);
        EXPECT_NE(slot, 10);
    }
}

// Four coupon-less spins in coupon mode: the fifth lands on the first coupon slot, credits it and starts the count
// again; outside coupon mode the guarantee has no slot to give.
TEST_F(SpinConfigExTest, CouponModeWithFourMissesLandsOnTheCouponAndResetsTheCount) {
    Open(SpinConfig());
    CreditingFx fx;
    SpinConfigEx plain(spinDb, draws);
    spinDb.unGain = 4;
    // The guarantee is due, but this wheel has no coupon slot. ChooseSlot must fall back to an
    // ordinary draw and not pass on the -1 of the missing slot.
    EXPECT_NE(UISpin::ChooseSlot(plain, spinDb), -1);
    SpinConfigEx config(spinDb, draws);
    config.UpdateSpinConfigsToCoupleConfigs();
    // The count is cleared so that the four misses below come from real spins.
    spinDb.unGain = 0;
    int misses = 0;
    while (spinDb.unGain < 4) {
        const int index = UISpin::ChooseSlot(config, spinDb);
        // A coupon drawn here by the rule would reset the count and spoil the run. The generator's
        // seed is fixed, so the outcome repeats until the order or number of draws changes.
        ASSERT_NE(config.GetSpinConfigByIndex(index)->Currency, "Custom_Coupon") << "a rare 2 % coupon; pick another seed";
        UISpin::RewardDb(config, index, fx, spinDb);
        ++misses;
    }
    EXPECT_EQ(misses, 4);
    const float coupons = RdmApi::GetCash("Custom_Coupon");
    const int index = UISpin::ChooseSlot(config, spinDb);
    // Slots 4 and 10 both hold a coupon, and the guarantee takes the first.
    EXPECT_EQ(index, 4);
    UISpin::RewardDb(config, index, fx, spinDb);
    EXPECT_FLOAT_EQ(RdmApi::GetCash("Custom_Coupon"), coupons + 1);
    EXPECT_EQ(spinDb.unGain, 0);
    EXPECT_FALSE(spinDb.IsMustRewardCoupon());
}

TEST_F(SpinConfigExTest, APrizeIsCreditedInItsCurrencyAndCountsAsAMiss) {
    Open();
    CreditingFx fx;
    SpinConfigEx config(spinDb, draws);
    struct Case {
        int slot;
        const char* currency;
        float amount;
    };
    // The cases cover a small and a large cash prize and two fragments, one of them worth 2. Every
    // one counts as a miss, even the twenty dollars, because none is a coupon.
    for (Case c : {Case{5, "PayPal", 5}, Case{10, "PayPal", 20}, Case{3, "PPBIG", 1}, Case{8, "PS5", 2}}) {
        // Balances are compared as differences, since PayPal is credited twice.
        const float before = RdmApi::GetCash(c.currency);
        const int misses = spinDb.unGain;
        UISpin::RewardDb(config, c.slot, fx, spinDb);
        EXPECT_FLOAT_EQ(RdmApi::GetCash(c.currency), before + c.amount) << c.slot;
        EXPECT_EQ(spinDb.unGain, misses + 1);
    }
}

}  // namespace
}  // namespace pm::test
