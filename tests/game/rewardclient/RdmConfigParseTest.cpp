/*
 * Feeds reply texts to RdmConfigManager::Parse and checks both what it returns and what it logs.
 * The kit's builders produce the JSON, and the result falls into one of three kinds: a filled
 * config, a config with isSuccess false and an empty currency map, or a false result with an error
 * in the log. Each Log::Capture is created before the call whose log lines it has to see. Required
 * members are tested by breaking one at a time in an otherwise usable reply.
 */
#include "game/rewardclient/RdmConfigManager.h"

#include "engine/core/Log.h"
#include "tests/game/rewardclient/RewardClientKit.h"

#include <gtest/gtest.h>

namespace pm::RdmNS {
namespace {

using test::ConfigText;
using test::CurrencyJson;
using test::ItemJson;
using test::PopRuleJson;
using Json = nlohmann::ordered_json;

TEST(RdmConfigParseTest, ReadsEveryMemberInReplyOrder) {
    Log::Capture log;
    // The second and third rules are built without coin arguments, so their JSON has no coin
    // members at all. "whatever" is a pick condition that the parser does not know.
    Json rules = Json::array({PopRuleJson("event_with_interval", "double", "3", "MergePP", "fixed_coin", "0.5"),
                              PopRuleJson("event_with_cooldown", "nopop", "60", "LevelPP"),
                              PopRuleJson("event_with_rate", "whatever", "50", "PassPP")});
    // Written by hand because PopRuleJson takes the event as text, and this rule needs a number
    // there.
    rules.push_back({{"name", "event_with_rate"}, {"pick_condition", "direct"}, {"param", "10"}, {"event", 5}});
    // Condition params are integers sent as text; "-2" shows that a sign is accepted.
    Json conditions = Json::array({{{"name", "active_day"}, {"param", "3"}, {"op", "moreThan"}},
                                   {{"name", "cp_level"}, {"param", "-2"}, {"op", "equal"}}});
    // Amazon has empty rule and item lists. An empty list is usable, whereas leaving the member
    // out makes the reply unusable, as the table test further down shows.
    auto config = RdmConfigManager::Parse(ConfigText({
        CurrencyJson("PayPal", "cost_total", {"0,0.1,0.2", "5,0.3,0.4"}, rules,
                     Json::array({ItemJson("pp10", "10", conditions), ItemJson("pp0.5", "0.5")})),
        CurrencyJson("Amazon", "rand_cost_total", {"0,1,2"}, Json::array(), Json::array(), "0"),
    }));
    ASSERT_TRUE(config);
    EXPECT_TRUE(log.Contains("rdm:get api correct and parse finish "));
    EXPECT_TRUE(config->isSuccess);
    ASSERT_EQ(config->currencyMap.size(), 2u);
    // The map is read by position, so these two checks fix the order of the reply as well as the
    // names.
    EXPECT_EQ(config->currencyMap[0].first, "PayPal");
    EXPECT_EQ(config->currencyMap[1].first, "Amazon");

    const CurrencyConfig& pp = *config->Find("PayPal");
    EXPECT_TRUE(pp.isFloat);
    EXPECT_FALSE(config->Find("Amazon")->isFloat);
    ASSERT_EQ(pp.items.size(), 2u);
    // ItemJson writes no currency into an item, so the parser has to fill it in from the currency
    // that encloses the item.
    EXPECT_EQ(pp.items[0].currency, "PayPal");
    EXPECT_EQ(pp.items[0].name, "pp10");
    EXPECT_FLOAT_EQ(pp.items[0].value, 10.f);
    ASSERT_EQ(pp.items[0].conditions.size(), 2u);
    EXPECT_EQ(pp.items[0].conditions[0].name, "active_day");
    EXPECT_EQ(pp.items[0].conditions[0].value, 3);
    EXPECT_EQ(pp.items[0].conditions[0].op, "moreThan");
    EXPECT_EQ(pp.items[0].conditions[1].value, -2);
    // The conditions above carry just name, param and op, so textId stays empty without the reply
    // being rejected.
    EXPECT_TRUE(pp.items[0].conditions[0].textId.empty());
    EXPECT_FLOAT_EQ(pp.items[1].value, 0.5f);

    ASSERT_EQ(pp.popRules.size(), 4u);
    EXPECT_EQ(pp.popRules[0].name, "event_with_interval");
    EXPECT_EQ(pp.popRules[0].pickCondition, PickCondition::doubleRule);
    // Params and coin amounts of pop rules stay text ("3", "0.5"), unlike item values, which are
    // turned into floats.
    EXPECT_EQ(pp.popRules[0].param, "3");
    EXPECT_EQ(pp.popRules[0].eventName, "MergePP");
    EXPECT_EQ(pp.popRules[0].coinRuleName, "fixed_coin");
    EXPECT_EQ(pp.popRules[0].coinNum, "0.5");
    EXPECT_EQ(pp.popRules[1].pickCondition, PickCondition::nopop);
    // An absent coin rule name reads as empty text and does not make the reply unusable.
    EXPECT_EQ(pp.popRules[1].coinRuleName, "");
    // An unknown pick condition falls back to ad and the rule is kept; a missing one rejects the
    // whole reply.
    EXPECT_EQ(pp.popRules[2].pickCondition, PickCondition::ad);
    EXPECT_EQ(pp.popRules[3].pickCondition, PickCondition::direct);
    EXPECT_EQ(pp.popRules[3].eventName, "");  // not text
    EXPECT_EQ(pp.cashRule.name, "cost_total");
    EXPECT_EQ(pp.cashRule.rules, (std::vector<std::string>{"0,0.1,0.2", "5,0.3,0.4"}));
}

// For PayPal, Amazon, PayPal the map ends up with two entries. Slot 0 is still PayPal but now
// holds the third entry's rand_cost_total, and Amazon stays in slot 1. Appending would give three
// entries, and removing before appending would move Amazon to the front.
TEST(RdmConfigParseTest, LaterCurrencyOfTheSameNameReplacesTheEarlierInPlace) {
    auto config = RdmConfigManager::Parse(ConfigText({
        CurrencyJson("PayPal", "cost_total", {"0,1,2"}),
        CurrencyJson("Amazon", "cost_total", {"0,1,2"}),
        CurrencyJson("PayPal", "rand_cost_total", {"0,3,4"}),
    }));
    ASSERT_TRUE(config);
    ASSERT_EQ(config->currencyMap.size(), 2u);
    EXPECT_EQ(config->currencyMap[0].first, "PayPal");
    EXPECT_EQ(config->currencyMap[0].second.cashRule.name, "rand_cost_total");
    EXPECT_EQ(config->currencyMap[1].first, "Amazon");
}

// A refusal by the server counts as a readable reply: Parse returns a config whose isSuccess is
// false, so callers must check that flag as well as the result.
TEST(RdmConfigParseTest, IsSuccessFalseNeedsNoData) {
    Log::Capture log;
    auto config = RdmConfigManager::Parse(R"({"isSuccess": false})");
    ASSERT_TRUE(config);
    EXPECT_FALSE(config->isSuccess);
    EXPECT_TRUE(config->currencyMap.empty());
    EXPECT_TRUE(log.Contains("rdm:get config but isSuccess is false"));
    EXPECT_TRUE(log.Contains(R"(ready to parse {"isSuccess": false})"));
}

TEST(RdmConfigParseTest, ALongTextIsLoggedAsItsStartAndItsSize) {
    // This text parses, while the one below is valid JSON of the wrong kind, an array. Together
    // they cover the log lines of both the accepting and the rejecting path.
    const std::string usable = R"({"isSuccess": false, "padding": ")" + std::string(100'000, 'x') + "\"}";
    const std::string unusable = "[" + std::string(100'000, '1') + "]";
    for (const std::string& text : {usable, unusable}) {
        Log::Capture log;
        // The result is ignored here because the two texts differ in it; what matters is the log.
        RdmConfigManager::Parse(text);
        EXPECT_TRUE(log.Contains("ready to parse " + text.substr(0, 1024) + "... (" + std::to_string(text.size()) +
                                 " bytes)"));
        // Adds up all captured lines, so a full copy of the text in any of them, the error line
        // included, breaks the limit. A few copies cut to 1024 characters still fit below 4096.
        size_t logged = 0;
        for (const auto& line : log.Lines()) logged += line.text.size();
        EXPECT_LT(logged, 4096u);
    }
}

TEST(RdmConfigParseTest, AMissingOrMistypedRequiredMemberMakesTheReplyUnusable) {
    // Holds one rule, one item and one condition, so that the edits below find an element at index
    // 0 of each list.
    Json good = Json::parse(ConfigText({CurrencyJson(
        "PayPal", "cost_total", {"0,1,2"}, Json::array({PopRuleJson("event_with_rate", "ad", "5", "MergePP")}),
        Json::array(
            {ItemJson("pp10", "10", Json::array({{{"name", "cp_level"}, {"param", "3"}, {"op", "more"}}}))}))}));
    // Proves that the unedited reply is usable; otherwise the failures below could come from
    // something other than the edit.
    ASSERT_TRUE(RdmConfigManager::Parse(good.dump()));

    using Edit = std::function<void(Json&)>;
    // The explicit Json& return type matters: without it the lambda would return a copy and the
    // edits would be lost.
    auto currency = [](Json& j) -> Json& { return j["data"]["mulit_currency"][0]; };
    // Each edit removes one required member or gives it the wrong type. Numbers and flags inside a
    // currency travel as text, so is_float as the number 1 is rejected although "1" is accepted,
    // and the condition param "3.5" is rejected because it is not an integer.
    const std::vector<std::pair<const char*, Edit>> cases{
        {"no isSuccess", [](Json& j) { j.erase("isSuccess"); }},
        {"isSuccess as text", [](Json& j) { j["isSuccess"] = "true"; }},
        {"no data", [](Json& j) { j.erase("data"); }},
        {"data not an object", [](Json& j) { j["data"] = Json::array(); }},
        {"no mulit_currency", [](Json& j) { j["data"].erase("mulit_currency"); }},
        {"no currency", [&](Json& j) { currency(j).erase("currency"); }},
        {"is_float as number", [&](Json& j) { currency(j)["is_float"] = 1; }},
        {"no item_configs", [&](Json& j) { currency(j).erase("item_configs"); }},
        {"no pop_rules", [&](Json& j) { currency(j).erase("pop_rules"); }},
        {"no cash_rule", [&](Json& j) { currency(j).erase("cash_rule"); }},
        {"no cash_rule name", [&](Json& j) { currency(j)["cash_rule"].erase("name"); }},
        {"no cash_rule params", [&](Json& j) { currency(j)["cash_rule"].erase("params"); }},
        {"cash param not text", [&](Json& j) { currency(j)["cash_rule"]["params"][0]["param"] = 5; }},
        {"no item_name", [&](Json& j) { currency(j)["item_configs"][0].erase("item_name"); }},
        {"item value not a number", [&](Json& j) { currency(j)["item_configs"][0]["value"] = "ten"; }},
        {"no item_conditions", [&](Json& j) { currency(j)["item_configs"][0].erase("item_conditions"); }},
        {"condition param not integer",
         [&](Json& j) { currency(j)["item_configs"][0]["item_conditions"][0]["param"] = "3.5"; }},
        {"no condition op", [&](Json& j) { currency(j)["item_configs"][0]["item_conditions"][0].erase("op"); }},
        {"no rule name", [&](Json& j) { currency(j)["pop_rules"][0].erase("name"); }},
        {"no pick_condition", [&](Json& j) { currency(j)["pop_rules"][0].erase("pick_condition"); }},
        {"no rule param", [&](Json& j) { currency(j)["pop_rules"][0].erase("param"); }},
    };
    for (const auto& [what, edit] : cases) {
        // A fresh copy for each case keeps the edits from adding up.
        Json bad = good;
        edit(bad);
        Log::Capture log;
        EXPECT_FALSE(RdmConfigManager::Parse(bad.dump())) << what;
        // These replies are far below the length at which the log shortens a text, so the error
        // must contain the reply in full.
        EXPECT_TRUE(log.ContainsError("rdm:parse json error " + bad.dump())) << what;
    }
    // Covers empty input, text that is not JSON, valid JSON whose top level is not an object, and
    // a reply cut off in the middle of a value.
    for (const char* text : {"", "not json", "[1,2]", "\"text\"", "{\"isSuccess\": tru"}) {
        Log::Capture log;
        EXPECT_FALSE(RdmConfigManager::Parse(text)) << text;
        EXPECT_TRUE(log.ContainsError("rdm:parse json error")) << text;
    }
}

}  // namespace
}  // namespace pm::RdmNS
