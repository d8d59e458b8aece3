/*
 * Checks the reward configuration from two sides: the sample file must agree with the game's
 * constants, and damaged copies of it must be refused with a message that names the place.
 * Sample() reads the raw JSON without going through RewardConfig, and PopRule() searches that
 * document for one event. The table of faults changes a fresh copy per row and passes its text to
 * RewardConfig::Parse. Its paths address entries by position, so reordering the sample file means
 * revisiting the table. The last tests cover the review limits, which are kept apart from
 * Document(), and input that cannot be read.
 */
#include "server/RewardConfig.h"

#include "game/shell/GameConst.h"
#include "tests/server/RewardServerFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pm::rewardd {
namespace {

using nlohmann::ordered_json;

// Parses the file anew on each call, so a change made to one copy cannot reach the next test case.
// A missing or malformed file throws from the JSON library, not as a RewardConfigError.
ordered_json Sample() {
    std::ifstream in(test::SampleConfigPath());
    return ordered_json::parse(in);
}

// The pop rule of an event in a currency of the sample, if there is one.
std::optional<ordered_json> PopRule(const ordered_json& document, const std::string& currency,
                                    const std::string& event) {
    // The spelling "mulit_currency" is the actual key of the format and must be kept. The const
    // lookups here neither add nor check members, so the document must have "currency" and
    // "pop_rules" in each currency and "event" in each rule. The sample meets this. The rule is
    // returned as a copy and does not depend on the document's lifetime.
    for (const auto& c : document["mulit_currency"]) {
        if (c["currency"] != currency) continue;
        for (const auto& rule : c["pop_rules"]) {
            if (rule["event"] == event) return rule;
        }
    }
    return std::nullopt;
}

TEST(RewardConfigTest, SampleIsValidWithTheGamesCurrenciesInOrder) {
    auto config = RewardConfig::Load(test::SampleConfigPath());
    std::vector<std::string> names;
    for (const auto& c : config.Document()["mulit_currency"]) names.push_back(c["currency"]);
    // Comparing whole vectors makes a missing, extra or moved currency fail alike.
    EXPECT_EQ(names, (std::vector<std::string>{GameConst::Currency_PP, GameConst::Currency_Amazon,
                                               GameConst::Spin_Currency_Coupon, GameConst::Currency_iPhone12,
                                               GameConst::SPIN_Currency_PP, GameConst::SPIN_Currency_AMZ,
                                               GameConst::SPIN_Currency_IPHONE, GameConst::SPIN_Currency_PS5}));
    EXPECT_EQ(config.ItemValue("PayPal", "pp_10"), 10.0);
    // An item is looked up within its own currency: am_10 is not found under PayPal, and an
    // unknown currency gives an empty result as well, not an exception.
    EXPECT_FALSE(config.ItemValue("PayPal", "am_10"));
    EXPECT_FALSE(config.ItemValue("Gold", "pp_10"));
}

TEST(RewardConfigTest, SampleAnswersEveryRewardEventTheGameRaises) {
    // Each event is paired with the currency that must hold its rule. A rule of the same name
    // under another currency does not satisfy the check.
    std::vector<std::pair<std::string, std::string>> events = {
        {GameConst::Currency_PP, GameConst::FxEvent_FreePP},
        {GameConst::Currency_Amazon, GameConst::FxEvent_FreeAM},
        {GameConst::Currency_PP, GameConst::FxEvent_MergePP},
        {GameConst::Currency_Amazon, GameConst::FxEvent_MergeAM},
        {GameConst::Currency_PP, GameConst::FxEvent_LevelPP},
        {GameConst::Currency_Amazon, GameConst::FxEvent_LevelAM},
        {GameConst::Currency_PP, GameConst::FxEvent_PassLevel},
        {GameConst::Currency_PP, GameConst::FxEvent_BigNumber},
        {GameConst::Currency_PP, GameConst::FxEvent_PPDay},
        {GameConst::Currency_PP, GameConst::FxEvent_FlyPP1},
        {GameConst::Currency_PP, GameConst::FxEvent_FlyPP2},
        {GameConst::Currency_Amazon, GameConst::FxEvent_FlyAM1},
        {GameConst::Currency_Amazon, GameConst::FxEvent_FlyAM2},
        {GameConst::Currency_PP, GameConst::Spin_Event_PP5},
        {GameConst::Currency_PP, GameConst::Spin_Event_PP20},
        {GameConst::Currency_Amazon, GameConst::Spin_Event_AM5},
        {GameConst::Currency_Amazon, GameConst::Spin_Event_Amz20},
        {GameConst::SPIN_Currency_PP, GameConst::Spin_Event_PPFrag},
        {GameConst::SPIN_Currency_AMZ, GameConst::Spin_Event_AmzFrag},
        {GameConst::SPIN_Currency_IPHONE, GameConst::Spin_Event_IPhoneFrag},
        {GameConst::SPIN_Currency_PS5, GameConst::Spin_Event_PS5Frag},
    };
    // Numbered events are a prefix plus a number that starts at 1, with the last day included. A
    // larger MaxSignDays therefore demands more rules in the sample.
    for (int day = 1; day <= GameConst::MaxSignDays; ++day) {
        events.emplace_back(GameConst::Currency_iPhone12, GameConst::FxEvent_IphoneSign + std::to_string(day));
    }
    for (int task = 1; task <= 5; ++task) {
        events.emplace_back(GameConst::Currency_iPhone12, GameConst::FxEvent_IphoneTask + std::to_string(task));
    }
    // Each cell needs two rules, one in the iPhone currency and one in PayPal, so four cells add
    // eight pairs.
    for (int cell = 1; cell <= 4; ++cell) {
        events.emplace_back(GameConst::Currency_iPhone12, GameConst::FxEvent_IphoneLuckFrag + std::to_string(cell));
        events.emplace_back(GameConst::Currency_PP, GameConst::FxEvent_IphoneLuckPP + std::to_string(cell));
    }
    auto document = Sample();
    for (const auto& [currency, event] : events) {
        // EXPECT and not ASSERT, so a single run lists all missing rules.
        EXPECT_TRUE(PopRule(document, currency, event)) << event << " in " << currency;
    }
}

// The wheel shows these slots with the amount their event pays, so the name and the amount must agree.
TEST(RewardConfigTest, SampleSpinPrizesPayTheAmountsTheirNamesSay) {
    // Amounts are text because the configuration stores them as strings; comparing "5" with a JSON
    // number would fail.
    const std::tuple<const char*, const char*, const char*> prizes[] = {
        {GameConst::Currency_PP, GameConst::Spin_Event_PP5, "5"},
        {GameConst::Currency_PP, GameConst::Spin_Event_PP20, "20"},
        {GameConst::Currency_Amazon, GameConst::Spin_Event_AM5, "5"},
        {GameConst::Currency_Amazon, GameConst::Spin_Event_Amz20, "20"},
    };
    auto document = Sample();
    for (const auto& [currency, event, amount] : prizes) {
        SCOPED_TRACE(event);
        auto rule = PopRule(document, currency, event);
        // The lines below dereference the rule, so a missing one has to end the test here.
        ASSERT_TRUE(rule);
        // The amount is read only for "fixed_coin" rules, so the right coin_num proves nothing
        // unless this name matches too.
        EXPECT_EQ((*rule)["coin_rule_name"], "fixed_coin");
        EXPECT_EQ((*rule)["coin_num"], amount);
        EXPECT_EQ((*rule)["pick_condition"], "nopop");
    }
}

// One way to damage the sample: a label for the test output, an edit made in place, and a piece of
// text the resulting error must contain.
struct Breakage {
    const char* name;
    // std::function lets lambdas with and without captures share one table.
    std::function<void(ordered_json&)> change;
    const char* error;
};

TEST(RewardConfigTest, BrokenConfigurationsNameThePlaceAndTheFault) {
    // Turns a path into a JSON pointer that addresses a nested value in one step. The lambdas in
    // the table capture it by reference, so it must be declared before them and outlive them.
    auto pointer = [](const char* path) { return ordered_json::json_pointer(path); };
    // Each row makes one fault, so the expected text can only come from that fault. Positions
    // count from 0: /mulit_currency/0/item_configs/1/value is the second item of the first
    // currency, reported as mulit_currency[0].item_configs[1].value. Assigning through a pointer
    // adds an absent member, which is how the misspelt ones get in. A cash rule param reads
    // minAmount, randMin, randMax, so "0,3,1" fails because 3 is above 1. An all_amount_max of
    // 200000 fails because the sample's max_amount is 100000.
    const Breakage breakages[] = {
        {"empty list", [](auto& d) { d["mulit_currency"] = ordered_json::array(); }, "at least one currency"},
        {"unknown top member", [](auto& d) { d["currencies"] = 1; }, "unknown member \"currencies\""},
        {"is_float word", [&](auto& d) { d[pointer("/mulit_currency/0/is_float")] = "yes"; },
         "mulit_currency[0].is_float"},
        {"value not decimal", [&](auto& d) { d[pointer("/mulit_currency/0/item_configs/1/value")] = "ten"; },
         "mulit_currency[0].item_configs[1].value: \"ten\" is not a decimal number"},
        {"value as number", [&](auto& d) { d[pointer("/mulit_currency/0/item_configs/0/value")] = 10; },
         "must be text"},
        {"value zero", [&](auto& d) { d[pointer("/mulit_currency/0/item_configs/0/value")] = "0"; }, "above 0"},
        {"duplicate item", [&](auto& d) { d[pointer("/mulit_currency/0/item_configs/1/item_name")] = "pp_10"; },
         "\"pp_10\" appears twice"},
        {"condition name",
         [&](auto& d) { d[pointer("/mulit_currency/0/item_configs/0/item_conditions/1/name")] = "level"; },
         "item_conditions[1].name: \"level\" is not one of"},
        {"condition op",
         [&](auto& d) { d[pointer("/mulit_currency/0/item_configs/0/item_conditions/0/op")] = ">="; },
         "item_conditions[0].op"},
        {"condition param",
         [&](auto& d) { d[pointer("/mulit_currency/0/item_configs/0/item_conditions/0/param")] = "1.5"; },
         "is not a 32-bit integer"},
        {"missing cash rule", [&](auto& d) { d[pointer("/mulit_currency/1")].erase("cash_rule"); },
         "mulit_currency[1]: missing member \"cash_rule\""},
        {"cash rule name", [&](auto& d) { d[pointer("/mulit_currency/0/cash_rule/name")] = "total"; },
         "cash_rule.name"},
        {"no cash params", [&](auto& d) { d[pointer("/mulit_currency/0/cash_rule/params")] = ordered_json::array(); },
         "needs at least one entry"},
        {"descending params", [&](auto& d) { d[pointer("/mulit_currency/0/cash_rule/params/2/param")] = "1,0.1,0.4"; },
         "params[2].param: minAmount must be above"},
        {"two numbers", [&](auto& d) { d[pointer("/mulit_currency/0/cash_rule/params/0/param")] = "0,1"; },
         "three numbers"},
        {"trailing comma", [&](auto& d) { d[pointer("/mulit_currency/0/cash_rule/params/0/param")] = "0,1,2,"; },
         "three numbers"},
        {"randMin above randMax", [&](auto& d) { d[pointer("/mulit_currency/0/cash_rule/params/0/param")] = "0,3,1"; },
         "randMin is above randMax"},
        {"rule kind", [&](auto& d) { d[pointer("/mulit_currency/0/pop_rules/0/name")] = "event_with_luck"; },
         "pop_rules[0].name"},
        {"pick condition", [&](auto& d) { d[pointer("/mulit_currency/0/pop_rules/0/pick_condition")] = "video"; },
         "pick_condition"},
        {"rate above 100", [&](auto& d) { d[pointer("/mulit_currency/0/pop_rules/0/param")] = "101"; },
         "between 0 and 100"},
        {"event missing", [&](auto& d) { d[pointer("/mulit_currency/0/pop_rules/0")].erase("event"); },
         "missing member \"event\""},
        {"event twice", [&](auto& d) { d[pointer("/mulit_currency/0/pop_rules/1/event")] = "FreePP"; },
         "\"FreePP\" has two rules"},
        {"coin rule typo", [&](auto& d) { d[pointer("/mulit_currency/0/pop_rules/8/coin_rule_name")] = "fix_coin"; },
         "coin_rule_name"},
        {"fixed without amount", [&](auto& d) { d[pointer("/mulit_currency/0/pop_rules/8")].erase("coin_num"); },
         "missing member \"coin_num\""},
        {"amount on a random rule", [&](auto& d) { d[pointer("/mulit_currency/0/pop_rules/0/coin_num")] = "1"; },
         "only read for \"fixed_coin\""},
        {"fixed amount never paid", [&](auto& d) { d[pointer("/mulit_currency/3/pop_rules/0/coin_num")] = "20"; },
         "never paid"},
        {"misspelt member", [&](auto& d) { d[pointer("/mulit_currency/0/pop_rule")] = ordered_json::array(); },
         "mulit_currency[0]: unknown member \"pop_rule\""},
        {"currency twice", [&](auto& d) { d[pointer("/mulit_currency/1/currency")] = "PayPal"; },
         "\"PayPal\" appears twice"},
        {"hourly limit zero", [&](auto& d) { d[pointer("/review_limits/submits_per_device_hour")] = 0; },
         "review_limits.submits_per_device_hour"},
        {"hourly limit as text", [&](auto& d) { d[pointer("/review_limits/submits_per_device_hour")] = "5"; },
         "review_limits.submits_per_device_hour"},
        {"largest amount negative", [&](auto& d) { d[pointer("/review_limits/max_amount")] = -1; },
         "review_limits.max_amount"},
        {"largest amount huge", [&](auto& d) { d[pointer("/review_limits/max_amount")] = 1e300; },
         "review_limits.max_amount"},
        {"whole balance minimum zero", [&](auto& d) { d[pointer("/review_limits/all_amount_min")] = 0; },
         "review_limits.all_amount_min"},
        {"whole balance range upside down", [&](auto& d) { d[pointer("/review_limits/all_amount_min")] = 2000; },
         "review_limits.all_amount_min: is above all_amount_max"},
        {"whole balance maximum above the largest amount",
         [&](auto& d) { d[pointer("/review_limits/all_amount_max")] = 200000; }, "review_limits.all_amount_max"},
        {"limits typo", [&](auto& d) { d[pointer("/review_limits/submits_per_hour")] = 5; },
         "review_limits: unknown member"},
    };
    for (const auto& breakage : breakages) {
        SCOPED_TRACE(breakage.name);
        auto document = Sample();
        breakage.change(document);
        try {
            // The changed document goes back to text first, so the fault takes the same way
            // through the parser as one in a real file. The second argument is the name that
            // messages begin with.
            RewardConfig::Parse(document.dump(), "broken.json");
            // Reached only when Parse did not throw, which means the fault was let through.
            ADD_FAILURE() << "accepted";
        } catch (const RewardConfigError& e) {
            std::string message = e.what();
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means the message begins with the file name.
            EXPECT_EQ(message.rfind("broken.json: ", 0), 0u) << message;
            // Only a fragment is compared, so the wording around it may change without breaking
            // the row.
            EXPECT_NE(message.find(breakage.error), std::string::npos) << message;
        }
    }
}

TEST(RewardConfigTest, ReviewLimitsStayOnTheServer) {
    auto sample = RewardConfig::Load(test::SampleConfigPath());
    EXPECT_EQ(sample.Limits().submitsPerDeviceHour, 5);
    EXPECT_DOUBLE_EQ(sample.Limits().maxAmount, 100000);
    // The sample file does contain this section, as the rows above that edit it rely on. Parsing
    // moves it into Limits() and keeps it out of the document.
    EXPECT_FALSE(sample.Document().contains("review_limits"));

    auto document = Sample();
    // The whole section is optional; without it the configuration still loads.
    document.erase("review_limits");
    auto defaults = RewardConfig::Parse(document.dump(), "plain.json");
    // Compares with a default-built ReviewLimits and not with a number, so changing the default
    // does not break this test.
    EXPECT_EQ(defaults.Limits().submitsPerDeviceHour, ReviewLimits{}.submitsPerDeviceHour);
}

TEST(RewardConfigTest, UnreadableFilesAreErrorsToo) {
    EXPECT_THROW(RewardConfig::Load("/nonexistent/config.json"), RewardConfigError);
    // The text stops inside the list. The JSON library's own parse error has to come out as a
    // RewardConfigError, so callers need to catch only one type.
    EXPECT_THROW(RewardConfig::Parse("{\"mulit_currency\": [", "cut.json"), RewardConfigError);
}

}  // namespace
}  // namespace pm::rewardd
