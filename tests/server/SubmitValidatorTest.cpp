/*
 * Feeds mail addresses and cash-out requests to SubmitValidator and checks its verdicts. IsEmail
 * answers yes or no, while Check returns an empty string for an accepted request and otherwise the
 * reason, of which the tests mostly look for a fragment. The requests come from one helper that
 * varies only item, value and amount, and they are judged against either a small inline
 * configuration or the sample one.
 */
#include "server/SubmitValidator.h"

#include <gtest/gtest.h>

#include <limits>

namespace pm::rewardd {
namespace {

TEST(SubmitValidatorTest, EmailFormatIsTheGamesAccountFormat) {
    // The two long addresses enclose the length limit: 240 letters plus the 12 characters of
    // "@example.com" make 252 and pass, 262 do not.
    const std::pair<std::string, bool> cases[] = {
        {"user@example.com", true},
        {"a.b-c_d@mail.example.info", true},
        {"user@example.museum", false},  // more than four letters after the last dot
        {"user@example.c", false},
        {"user@example", false},
        {"user@[10.0.0.1]", true},
        {"user@[10.0.0.1", true},  // the closing bracket is optional in the pattern
        {"user@@example.com", false},
        {"us er@example.com", false},
        {"user@example.com\n", false},
        {"", false},
        {std::string(240, 'a') + "@example.com", true},
        {std::string(250, 'a') + "@example.com", false},  // longer than a mail address may be
        {std::string(60000, 'a') + "@example.com", false},
    };
    for (const auto& [email, valid] : cases) {
        // Cut to 40 characters so that the longest address does not flood a failure message.
        SCOPED_TRACE(email.substr(0, 40));
        EXPECT_EQ(SubmitValidator::IsEmail(email), valid);
    }
}

SubmitRequest Request(const std::string& item, double value, double amount) {
    SubmitRequest request;
    // The braces fill the members by position, amount first and value after the item, which is not
    // the order of the parameters.
    request.cashInfo = {amount, "jane@example.com", "jane@example.com", item, value, "PayPal"};
    return request;
}

TEST(SubmitValidatorTest, SinglePrecisionValuesFromTheClientMatch) {
    auto config = RewardConfig::Parse(R"({"mulit_currency": [{"currency": "PayPal", "is_float": "1",
        "item_configs": [{"item_name": "small", "value": "0.3", "item_conditions": []}],
        "pop_rules": [], "cash_rule": {"name": "cost_total", "params": [{"param": "0,0.1,0.2"}]}}]})",
                                      "test");
    SubmitValidator validator(config);
    // 0.3f widened to double is about 0.300000012, not the double nearest to 0.3, so an exact
    // comparison with the configured value would refuse it. 0.31 is a real difference, and an
    // amount of 0.29 does not cover the item.
    const double asFloat = static_cast<double>(0.3f);
    EXPECT_EQ(validator.Check(Request("small", asFloat, asFloat)), "");
    EXPECT_NE(validator.Check(Request("small", 0.31, 1)), "");
    EXPECT_NE(validator.Check(Request("small", asFloat, 0.29)), "");
}

// Callers other than the JSON reader can hand over what JSON cannot carry.
TEST(SubmitValidatorTest, NumbersThatAreNoBalanceAreRefused) {
    auto config = RewardConfig::Load(std::string(PM_SOURCE_DIR) + "/assets/rewardd/config.json");
    SubmitValidator validator(config);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The ordinary request passes first, so each refusal below is due to the one number that was
    // changed.
    EXPECT_EQ(validator.Check(Request("pp_10", 10, 12)), "");
    // NaN compares false with everything, so a plain test for amounts below zero would let it
    // through.
    for (double amount : {inf, -inf, nan, -0.5}) {
        EXPECT_NE(validator.Check(Request("pp_10", 10, amount)).find("is not a balance"), std::string::npos) << amount;
    }
    EXPECT_NE(validator.Check(Request("pp_10", inf, 12)).find("itemValue"), std::string::npos);
    EXPECT_NE(validator.Check(Request("pp_10", nan, 12)).find("itemValue"), std::string::npos);
}

TEST(SubmitValidatorTest, WholeBalanceRequestsKeepToTheirOwnLimits) {
    // The sample configuration takes whole balances from 1 to 1000.
    auto config = RewardConfig::Load(std::string(PM_SOURCE_DIR) + "/assets/rewardd/config.json");
    SubmitValidator validator(config);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Some rows also fix which check speaks first: -3 is under the minimum of 1 yet is reported as
    // no balance, and 200000 is over 1000 yet is reported as above the largest balance.
    const struct {
        double value;
        double amount;
        const char* reason;  // empty: accepted
    } cases[] = {
        {1, 1, ""},
        {12.34, 12.34, ""},
        {1000, 1000, ""},
        {0.5, 0.5, "below the whole-balance minimum 1"},
        {1000.5, 1000.5, "above the whole-balance maximum 1000"},
        {5000, 5000, "above the whole-balance maximum"},
        {-3, -3, "is not a balance"},
        {nan, 12, "itemValue"},
        {10, 12, "itemValue 10 of AllAmount is not the amount 12"},
        {200000, 200000, "above the largest balance"},
    };
    for (const auto& c : cases) {
        std::string reason = validator.Check(Request("AllAmount", c.value, c.amount));
        if (*c.reason == 0) {
            EXPECT_EQ(reason, "") << c.amount;
        } else {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.amount << ": " << reason;
        }
    }
}

}  // namespace
}  // namespace pm::rewardd
