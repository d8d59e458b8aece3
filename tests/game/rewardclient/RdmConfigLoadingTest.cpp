#include "tests/game/rewardclient/RewardClientKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace pm::test {
namespace {

using RdmNS::RdmApi;

size_t CountLines(const Log::Capture& log, const std::string& start) {
    return static_cast<size_t>(std::count_if(log.Lines().begin(), log.Lines().end(),
                                             [&](const Log::Line& line) { return line.text.rfind(start, 0) == 0; }));
}

struct LoadingTest : RewardClientFixture {};

TEST_F(LoadingTest, ConfigurationFromTheServerOpensTheLayerAndIsCached) {
    UseServer();
    const std::string reply = TwoCurrencyConfig();
    server.SetConfigReply(FakeReply::Json(reply));
    Log::Capture log;
    CreateSdk();
    OpenOutcome outcome;
    Init(outcome, "facebook");
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::INITING);
    RunUntilLoaded();

    ASSERT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN);
    EXPECT_STREQ(ToString(RdmApi::GetRdmStatus()), "RDM_OPEN");
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.failures, 0);
    ASSERT_TRUE(outcome.config);
    EXPECT_EQ(outcome.config->currencyMap.size(), 3u);
    EXPECT_EQ(ReadFile(CacheFile()), reply);

    auto requests = server.ConfigRequests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string expected =
        R"({"gameId":"Pathmerge","system":"android","packageName":"com.pathmerge.game","deviceId":"device-1",)"
        R"("idfa":"idfa-1","channel":"facebook"})";
    EXPECT_EQ(requests[0].plain, expected);
    EXPECT_EQ(requests[0].contentType, "text/plain");
    EXPECT_TRUE(log.Contains("rdm:init the sdk object!"));
    EXPECT_TRUE(log.Contains("read to send " + server.BaseUrl() + "/mulitConfigV2 " + expected));
    EXPECT_TRUE(log.Contains("save config to file rdm_config.dat"));
    EXPECT_TRUE(log.Contains("add CurrencyPopManager Amazon"));

    auto open = AnalyticsEvents("rdm_open");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]["params"],
              nlohmann::json({{"rdm_sdk_version", "rdmv2-v0.1.2"}, {"is_open", "True"}, {"open_times", "1"}}));
    auto status = AnalyticsEvents("rdm_status");
    ASSERT_EQ(status.size(), 1u);
    auto archieves = nlohmann::json::parse(status[0]["params"]["archieves"].get<std::string>());
    EXPECT_EQ(archieves["RDM_open_times"], "1");

    EXPECT_EQ(RdmApi::GetAllCurrency(), (std::vector<std::string>{"PayPal", "Amazon", "Custom_Coupon"}));
    ASSERT_TRUE(RdmApi::GetAllItems("PayPal"));
    EXPECT_EQ(RdmApi::GetAllItems("PayPal")->size(), 2u);
    EXPECT_FALSE(RdmApi::GetAllItems("Ruby"));
    EXPECT_EQ(RdmApi::GetRdmItemByIndex("PayPal", 1)->name, "pp50");
    EXPECT_FALSE(RdmApi::GetRdmItemByIndex("PayPal", 2));
    EXPECT_FALSE(RdmApi::GetRdmItemByIndex("PayPal", -1));
    auto pop = RdmApi::ShowCollectWithEvent("PayPal", "MergePP");
    EXPECT_TRUE(pop.canShow);
    EXPECT_EQ(pop.pickCondition, PickCondition::nopop);
    EXPECT_FLOAT_EQ(pop.value, 0.3f);
}

TEST_F(LoadingTest, IsSuccessFalseClosesTheLayer) {
    UseServer();
    server.SetConfigReply(FakeReply::Json(R"({"isSuccess":false})"));
    CreateSdk();
    OpenOutcome outcome;
    Init(outcome);
    RunUntilLoaded();
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_CLOSE);
    EXPECT_STREQ(ToString(RdmApi::GetRdmStatus()), "RDM_CLOSE");
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.failMessage, "did not pass the rule");
    auto open = AnalyticsEvents("rdm_open");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]["params"]["is_open"], "False");
    EXPECT_TRUE(AnalyticsEvents("rdm_status").empty());
    EXPECT_EQ(RdmApi::ShowCollectWithEvent("PayPal", "MergePP").reason, "rdmsdk is not init");
    EXPECT_TRUE(RdmApi::GetAllCurrency().empty());
    EXPECT_EQ(server.ConfigRequests().size(), 1u);
}

TEST_F(LoadingTest, OfflineStartWithACacheOpensAfterTheFirstFailedRequest) {
    UseOffline();
    WriteFile(CacheFile(), TwoCurrencyConfig());
    Log::Capture log;
    CreateSdk();
    OpenOutcome outcome;
    Init(outcome);
    RunUntilLoaded();
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN);
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_LT(clock.RunTime(), 1.0);
    EXPECT_TRUE(log.ContainsError("rdm: http request failed"));
    EXPECT_EQ(CountLines(log, "load http config error 0 "), 1u);
    EXPECT_TRUE(log.Contains("load config from file rdm_config.dat"));
    EXPECT_TRUE(log.Contains("load from file success"));
    EXPECT_EQ(CountLines(log, "read to send "), 1u);
}

TEST_F(LoadingTest, WithoutServerOrCacheThreeAttemptsTenSecondsApartThenClosed) {
    UseServer();
    server.SetConfigReply(FakeReply::Status(503));
    Log::Capture log;
    CreateSdk();
    OpenOutcome outcome;
    Init(outcome);
    struct Step {
        double until;
        size_t requests;
        RdmStatus status;
    };
    for (auto step :
         {Step{0.5, 1, RdmStatus::INITING}, Step{9.9, 1, RdmStatus::INITING}, Step{10.1, 2, RdmStatus::INITING},
          Step{19.9, 2, RdmStatus::INITING}, Step{20.1, 3, RdmStatus::RDM_CLOSE}, Step{60, 3, RdmStatus::RDM_CLOSE}}) {
        RunFor(step.until - clock.RunTime());
        EXPECT_EQ(server.ConfigRequests().size(), step.requests) << step.until;
        EXPECT_EQ(RdmApi::GetRdmStatus(), step.status) << step.until;
    }
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.failMessage, "did not pass the rule");
    EXPECT_EQ(CountLines(log, "load http config error 503 HTTP error 503"), 3u);
    EXPECT_EQ(CountLines(log, "load from file error"), 3u);
    for (int left : {2, 1, 0})
        EXPECT_TRUE(log.Contains("wait 10 seconds and try again. try times " + std::to_string(left))) << left;
    EXPECT_TRUE(log.ContainsError("load config fail with try all times"));
    EXPECT_FALSE(std::filesystem::exists(CacheFile()));
    EXPECT_TRUE(AnalyticsEvents("rdm_open").empty());
}

TEST_F(LoadingTest, UnreachableServerWithoutCacheAlsoCloses) {
    UseOffline();
    Log::Capture log;
    CreateSdk();
    OpenOutcome outcome;
    Init(outcome);
    RunUntilLoaded();
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_CLOSE);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(CountLines(log, "read to send "), 3u);
    EXPECT_GT(clock.RunTime(), 20.0);
    EXPECT_LT(clock.RunTime(), 21.0);
}

TEST_F(LoadingTest, ShorterConfigurationReplacesALongerCacheExactly) {
    UseServer();
    WriteFile(CacheFile(), TwoCurrencyConfig() + std::string(20000, ' '));
    const std::string shorter = ConfigText({CurrencyJson("PayPal", "cost_total", {"0,1,2"})});
    server.SetConfigReply(FakeReply::Json(shorter));
    CreateSdk();
    OpenOutcome outcome;
    Init(outcome);
    RunUntilLoaded();
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN);
    EXPECT_EQ(ReadFile(CacheFile()), shorter);
    EXPECT_EQ(RdmApi::GetAllCurrency(), (std::vector<std::string>{"PayPal"}));
}

TEST_F(LoadingTest, AReplyOverTheCapIsNeitherTakenNorCached) {
    UseServer();
    // A valid configuration, padded so that its encrypted form passes the cap.
    server.SetConfigReply(FakeReply::Json(TwoCurrencyConfig() + std::string(HttpClient::kMaxReplyBytes, ' ')));
    Log::Capture log;
    CreateSdk();
    OpenOutcome outcome;
    Init(outcome);
    RunUntilLoaded();
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_CLOSE);
    EXPECT_FALSE(std::filesystem::exists(CacheFile()));
    EXPECT_TRUE(log.ContainsError("larger than"));
}

TEST_F(LoadingTest, ACacheFileOverTheCapIsNotRead) {
    UseOffline();
    WriteFile(CacheFile(), TwoCurrencyConfig() + std::string(HttpClient::kMaxReplyBytes, ' '));
    Log::Capture log;
    CreateSdk();
    OpenOutcome outcome;
    Init(outcome);
    RunUntilLoaded();
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_CLOSE);
    EXPECT_TRUE(log.ContainsError("load from file error"));
    EXPECT_TRUE(log.ContainsError("larger than"));
}

TEST_F(LoadingTest, MalformedRepliesGiveNoConfiguration) {
    UseServer();
    const std::string valid = TwoCurrencyConfig();
    struct Case {
        const char* what;
        FakeReply reply;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"missing member", FakeReply::Json(R"({"isSuccess":true})"), "rdm:parse json error "},
        {"not JSON", FakeReply::Json("hello"), "rdm:parse json error hello"},
        {"bad Base64", FakeReply::Raw("@@@@not base64"), "aes decryptor error"},
        {"wrong key", FakeReply::Raw(FakeRewardServer::Encrypt(valid, "AnotherKey123456")), "aes decryptor error"},
    };
    for (const auto& c : cases) {
        server.SetConfigReply(c.reply);
        Log::Capture log;
        CreateSdk();
        OpenOutcome outcome;
        Init(outcome);
        RunFor(1);
        EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::INITING) << c.what;
        EXPECT_TRUE(log.ContainsError(c.logged)) << c.what;
        EXPECT_FALSE(log.Contains("save config to file")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(CacheFile())) << c.what;
        RunUntilLoaded();
        EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_CLOSE) << c.what;
        EXPECT_EQ(outcome.failures, 1) << c.what;
        sdk.reset();
    }
}

TEST_F(LoadingTest, ALaterInitReplacesTheWaitingCallbacksAndOneAfterTheOutcomeHearsItAtOnce) {
    UseServer();
    server.SetConfigReply(FakeReply::Json(TwoCurrencyConfig()));
    Log::Capture log;
    CreateSdk();
    OpenOutcome first, second, late;
    Init(first);
    Init(second, "other");
    RunUntilLoaded();
    EXPECT_EQ(first.successes + first.failures, 0);
    EXPECT_EQ(second.successes, 1);
    ASSERT_EQ(server.ConfigRequests().size(), 1u);
    EXPECT_NE(server.ConfigRequests()[0].plain.find(R"("channel":"organic")"), std::string::npos);
    EXPECT_EQ(CountLines(log, "rdm:init the sdk object!"), 1u);

    // After the outcome a new caller still hears it, at once and once.
    Init(late);
    EXPECT_EQ(late.successes, 1);
    EXPECT_EQ(second.successes, 1);
    EXPECT_EQ(server.ConfigRequests().size(), 1u);
}

TEST_F(LoadingTest, AClientGoneWhileLoadingOrSubmittingCallsNothing) {
    UseServer();
    server.SetConfigReply(FakeReply::Status(503));
    CreateSdk();
    OpenOutcome outcome;
    Init(outcome);
    RunFor(0.5);  // the first attempt failed; the loader waits for the second
    sdk.reset();
    RunFor(25);
    EXPECT_EQ(outcome.successes + outcome.failures, 0);
    EXPECT_EQ(server.ConfigRequests().size(), 1u);
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::NOT_INIT);

    server.SetConfigReply(FakeReply::Json(TwoCurrencyConfig()));
    server.SetSubmitReply(FakeReply::Json(R"({"isSuccess":true,"data":{"reviewId":"R1","timestamp":1}})"));
    CreateSdk();
    OpenOutcome reopened;
    Init(reopened);
    RunUntilLoaded();
    ASSERT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN);
    int calls = 0;
    RdmApi::SendReviewByItem(
        "user@example.com", "acc", *RdmApi::GetRdmItemByIndex("PayPal", 0),
        [&](const std::string&, int64_t) { ++calls; }, [&](int64_t, const std::string&) { ++calls; });
    sdk.reset();
    RunFor(0.5);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(preferences.HasKey("RDM_review_ids"));
}

TEST_F(LoadingTest, ASecondClientObjectIsRefused) {
    UseServer();
    CreateSdk();
    Log::Capture log;
    auto second = RdmNS::RdmSdk::Create({http, clock, preferences, analytics, settings, dir.Path(), random});
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(log.Contains("rdm:object exists!"));
    EXPECT_EQ(RdmNS::RdmSdk::Instance(), sdk.get());
    EXPECT_EQ(sdk->Achievements().GetOpenTimes(), 1);
    EXPECT_EQ(sdk->RULE_URL, server.BaseUrl() + "/mulitConfigV2");
    EXPECT_EQ(sdk->CASH_URL, server.BaseUrl() + "/submitV2");
    EXPECT_EQ(sdk->TIME_UTL, server.BaseUrl() + "/timestamp");
    EXPECT_EQ(sdk->AES_SECRET, kKey);
}

TEST_F(LoadingTest, WithoutAClientObjectTheFacadeAnswersEmpty) {
    ASSERT_EQ(RdmNS::RdmSdk::Instance(), nullptr);
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::NOT_INIT);
    EXPECT_EQ(RdmApi::GetCash("PayPal"), 0.f);
    EXPECT_EQ(RdmApi::ShowCollectWithEvent("PayPal", "MergePP").reason, "rdmsdk is not init");
    RdmApi::CollectCash(CanShowResult::Success("PayPal", true, PickCondition::nopop, CoinRuleType::Fixed, 1));
    RdmApi::SetLevel(4);
    EXPECT_EQ(RdmApi::GetLevel(), 0);
    EXPECT_TRUE(preferences.GetString("RDM_all_keys").empty());
    OpenOutcome outcome;
    Init(outcome);
    EXPECT_EQ(outcome.failures, 1);
    int64_t code = 0;
    Lifetime owner;
    RdmApi::GetTimestampFromNetwork(
        owner, [](int64_t) {}, [&](int64_t c, const std::string&) { code = c; });
    EXPECT_EQ(code, -1);
}

TEST_F(LoadingTest, BeforeTheLayerOpensPopsAreRefusedButCollectingWorks) {
    UseOffline();
    CreateSdk();
    EXPECT_EQ(RdmApi::ShowCollectWithEvent("PayPal", "MergePP").reason, "rdmsdk is not init");
    RdmApi::CollectCash(CanShowResult::Success("PayPal", true, PickCondition::nopop, CoinRuleType::Fixed, 1.5f));
    EXPECT_FLOAT_EQ(RdmApi::GetCash("PayPal"), 1.5f);
    EXPECT_TRUE(RdmApi::GetAllCurrency().empty());
    EXPECT_FALSE(RdmApi::GetAllItems("PayPal"));
}

}  // namespace
}  // namespace pm::test
