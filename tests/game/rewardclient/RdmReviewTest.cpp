/*
 * Runs cash-outs from RdmApi through the encrypted HTTP exchange and back to the callbacks. Open
 * must come first because it loads the config that makes the layer accept requests; Fund then
 * provides a balance, and Send reports which callback ran. Balances and review ids are kept in the
 * fixture's preferences, so later steps of a test build on what earlier ones left there. The fake
 * server's record shows what was really sent.
 */
#include "tests/game/rewardclient/RewardClientKit.h"

#include <gtest/gtest.h>

namespace pm::test {
namespace {

using RdmNS::RdmApi;

struct ReviewTest : RewardClientFixture {
    // Counts calls rather than noting that one happened, so a callback that runs twice or not at
    // all is visible.
    struct Outcome {
        int successes = 0;
        int failures = 0;
        std::string result;
        int64_t timestamp = 0;
        int64_t code = 0;
        std::string message;
    };

    // The address and the config reply are set before the client is created and started, so the
    // first request already finds them.
    void Open() {
        UseServer();
        server.SetConfigReply(FakeReply::Json(TwoCurrencyConfig()));
        CreateSdk();
        // The callbacks given to Init refer to this local, so loading has to finish before Open
        // returns.
        OpenOutcome outcome;
        Init(outcome);
        RunUntilLoaded();
        // ASSERT_EQ needs a function that returns void, and a failure leaves just this helper.
        ASSERT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN);
    }
    // Balance 12, of which 4 from random amounts.
    void Fund() {
        // A fixed amount raises the total alone, here from 0 to 8.
        RdmApi::CollectCash(CanShowResult::Success("PayPal", true, PickCondition::nopop, CoinRuleType::Fixed, 8));
        // A random amount counts in both figures: the total goes from 8 to 12 and the random part
        // from 0 to 4.
        RdmApi::CollectCash(CanShowResult::Success("PayPal", true, PickCondition::ad, CoinRuleType::Rand, 4));
    }
    Outcome Send(const RdmItem& item) {
        Outcome outcome;
        RdmApi::SendReviewByItem(
            "user@example.com", "pp-account", item,
            [&outcome](const std::string& result, int64_t timestamp) {
                ++outcome.successes;
                outcome.result = result;
                outcome.timestamp = timestamp;
            },
            [&outcome](int64_t code, const std::string& message) {
                ++outcome.failures;
                outcome.code = code;
                outcome.message = message;
            });
        // Both callbacks write to the local outcome, so the reply must be handled before it is
        // returned. The fixture settles HTTP in each frame, which makes a short span of virtual
        // time enough.
        RunFor(0.1);
        return outcome;
    }
    float RandTotal() { return sdk->Achievements().GetRandCash("PayPal"); }
};

TEST_F(ReviewTest, AcceptedCashOutDebitsTheItemAndKeepsTheReviewId) {
    Open();
    Fund();
    server.SetSubmitReply(FakeReply::Json(R"({"isSuccess":true,"data":{"reviewId":"R1","timestamp":1767225700}})"));
    Log::Capture log;
    // Index 0 is pp10, the first PayPal item of TwoCurrencyConfig, with a value of 10.
    auto item = RdmApi::GetRdmItemByIndex("PayPal", 0);
    ASSERT_TRUE(item);
    auto outcome = Send(*item);

    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(outcome.result, "R1");
    EXPECT_EQ(outcome.timestamp, 1767225700);
    // The accepted item takes 10 from 12 and leaves 2. That is more than the random part of 4,
    // which ends at 0 and not below it.
    EXPECT_FLOAT_EQ(RdmApi::GetCash("PayPal"), 2.f);
    EXPECT_FLOAT_EQ(RandTotal(), 0.f);
    // Each id is stored with a comma in front of it, so even a single id begins with one.
    EXPECT_EQ(preferences.GetString("RDM_review_ids"), ",R1");

    auto requests = server.SubmitRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].contentType, "text/plain");
    // ordered_json keeps members in the order they were sent, so the key lists below check the
    // order too; plain json would sort them.
    auto sent = nlohmann::ordered_json::parse(requests[0].plain);
    std::vector<std::string> keys, cashKeys;
    for (auto& [key, value] : sent.items()) keys.push_back(key);
    for (auto& [key, value] : sent["cashInfo"].items()) cashKeys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"gameId", "packageName", "system", "deviceId", "idfa", "cashInfo",
                                              "achievement"}));
    EXPECT_EQ(cashKeys,
              (std::vector<std::string>{"amount", "paypalAccount", "email", "itemName", "itemValue", "itemCurrency"}));
    EXPECT_EQ(sent["gameId"], "Pathmerge");
    EXPECT_EQ(sent["packageName"], "com.pathmerge.game");
    EXPECT_EQ(sent["system"], "android");
    EXPECT_EQ(sent["deviceId"], "device-1");
    EXPECT_EQ(sent["idfa"], "idfa-1");
    // The amount is the whole balance before the debit, while itemValue is the part being cashed
    // out.
    EXPECT_EQ(sent["cashInfo"]["amount"], 12.0);
    EXPECT_EQ(sent["cashInfo"]["paypalAccount"], "pp-account");
    EXPECT_EQ(sent["cashInfo"]["email"], "user@example.com");
    EXPECT_EQ(sent["cashInfo"]["itemName"], "pp10");
    EXPECT_EQ(sent["cashInfo"]["itemValue"], 10.0);
    EXPECT_EQ(sent["cashInfo"]["itemCurrency"], "PayPal");
    // Stored values are sent as text under their prefixed names, and they too show the state
    // before the debit.
    EXPECT_EQ(sent["achievement"]["RDM_cash_amount_PayPal"], "12");
    EXPECT_EQ(sent["achievement"]["RDM_rand_cash_amount_PayPal"], "4");
    EXPECT_EQ(sent["achievement"]["RDM_open_times"], "1");

    // The log keeps the request but not the player's account.
    EXPECT_TRUE(log.Contains(server.BaseUrl() + "/submitV2 : {\"gameId\":\"Pathmerge\""));
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find("user@example.com"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("pp-account"), std::string::npos) << line.text;
    }

    // The second cash-out starts from the 2 that the first one left. It sends that as the item
    // value under the name "AllAmount", brings the balance to 0 and appends its id to the stored
    // list.
    server.SetSubmitReply(FakeReply::Json(R"({"isSuccess":true,"data":{"reviewId":"R2","timestamp":5}})"));
    Outcome all;
    RdmApi::SendReviewWithAllAmount(
        "user@example.com", "pp-account", "PayPal", [&](const std::string& r, int64_t) { all.result = r; },
        [&](int64_t, const std::string&) { ++all.failures; });
    RunFor(0.1);
    EXPECT_EQ(all.result, "R2");
    EXPECT_FLOAT_EQ(RdmApi::GetCash("PayPal"), 0.f);
    EXPECT_EQ(preferences.GetString("RDM_review_ids"), ",R1,R2");
    // The server's list keeps growing during a test, so the second request is at index 1.
    auto allSent = nlohmann::json::parse(server.SubmitRequests()[1].plain);
    EXPECT_EQ(allSent["cashInfo"]["itemName"], "AllAmount");
    EXPECT_EQ(allSent["cashInfo"]["itemValue"], 2.0);
}

TEST_F(ReviewTest, RefusedFailedOrMalformedRepliesEndInTheFailureCallbackAndDebitNothing) {
    Open();
    Fund();
    struct Case {
        const char* what;
        FakeReply reply;
        int64_t code;
        const char* message;
    };
    // An HTTP error passes its status on as the code; a refusal or an unusable reply gives -1.
    // "hello" is encrypted properly and fails as JSON, whereas "hello!!!" is sent raw and already
    // fails at decryption.
    const std::vector<Case> cases{
        {"refused", FakeReply::Json(R"({"isSuccess":false,"msg":"NoMoney"})"), -1,
         "review is not pass right now.NoMoney"},
        {"transport", FakeReply::Status(500), 500, "HTTP error 500"},
        {"no isSuccess", FakeReply::Json(R"({"data":{}})"), -1, "review reply has no boolean \"isSuccess\""},
        {"no data", FakeReply::Json(R"({"isSuccess":true})"), -1, "review reply has no object \"data\""},
        {"no reviewId", FakeReply::Json(R"({"isSuccess":true,"data":{"timestamp":1}})"), -1,
         "review reply has no text \"data\".\"reviewId\""},
        {"no timestamp", FakeReply::Json(R"({"isSuccess":true,"data":{"reviewId":"R"}})"), -1,
         "review reply has no integer \"data\".\"timestamp\""},
        {"no msg", FakeReply::Json(R"({"isSuccess":false})"), -1, "review reply has no text \"msg\""},
        {"not JSON", FakeReply::Json("hello"), -1, "review reply is not a JSON object"},
        {"array", FakeReply::Json("[1]"), -1, "review reply is not a JSON object"},
        {"not encrypted", FakeReply::Raw("hello!!!"), -1, "review reply cannot be decrypted"},
    };
    RdmItem item = *RdmApi::GetRdmItemByIndex("PayPal", 0);
    // Since no case debits anything, one balance serves them all, and a wrong debit would also
    // show in the cases after it.
    for (const auto& c : cases) {
        server.SetSubmitReply(c.reply);
        // Created anew for each case, so a line logged by an earlier case cannot satisfy a check.
        Log::Capture log;
        auto outcome = Send(item);
        EXPECT_EQ(outcome.successes, 0) << c.what;
        EXPECT_EQ(outcome.failures, 1) << c.what;
        EXPECT_EQ(outcome.code, c.code) << c.what;
        EXPECT_EQ(outcome.message, c.message) << c.what;
        EXPECT_FLOAT_EQ(RdmApi::GetCash("PayPal"), 12.f) << c.what;
        EXPECT_FLOAT_EQ(RandTotal(), 4.f) << c.what;
        if (std::string(c.what) == "refused") {
            EXPECT_TRUE(log.Contains("review is not pass right now. reason:NoMoney"));
        }
        if (std::string(c.what) == "transport") {
            EXPECT_TRUE(log.ContainsError("rdm: http request failed"));
        }
    }
    // The key must not exist at all; an empty list would fail here.
    EXPECT_FALSE(preferences.HasKey("RDM_review_ids"));
}

TEST_F(ReviewTest, CashOutWhileTheLayerIsNotOpenIsDropped) {
    UseServer();
    CreateSdk();
    // Collecting works before Init, so the balance of 12 is there and cannot be the reason why
    // nothing is sent.
    Fund();
    // No config has been loaded to take an item from, so this one is built by hand.
    auto outcome = Send(RdmItem{"PayPal", "pp10", 10, {}});
    // A dropped request calls neither callback, so a caller cannot wait for one of them.
    EXPECT_EQ(outcome.successes + outcome.failures, 0);
    EXPECT_TRUE(server.SubmitRequests().empty());
    EXPECT_FLOAT_EQ(RdmApi::GetCash("PayPal"), 12.f);
}

}  // namespace
}  // namespace pm::test
