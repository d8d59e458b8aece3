/*
 * Connects the real client to a server in the same process, so tests exercise encryption, HTTP and
 * storage together. A test picks the server or an unused port, creates the sdk, calls Init and
 * then runs frames until loading ends. The server decrypts and records each POST before it answers
 * with the reply currently set, so replies have to be set before the frames that fetch them.
 * Config texts come from the builders, which use the member names the parser reads.
 */
#pragma once
// Test kit of the reward client: an in-process reward server speaking the encrypted wire format,
// configuration builders, and a fixture that runs the client on virtual time.
#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "engine/io/Crypto.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Preferences.h"
#include "game/rewardclient/RdmApi.h"
#include "game/rewardclient/RdmSdk.h"
#include "game/sdk/AnalyticsLog.h"
#include "game/shell/Settings.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace pm::test {

// Used in both directions, to read requests and to encrypt replies, so the client must work with
// the same key.
inline constexpr const char* kKey = "Qw7rTp2Lm9Zc4Vb8";

// One reply of the fake server: a JSON text sent encrypted, or a raw body, or an HTTP error status.
struct FakeReply {
    std::string json;
    // When set, this is sent unchanged and json is ignored.
    std::optional<std::string> rawBody;
    int status = 200;

    static FakeReply Json(std::string text) { return {std::move(text), std::nullopt, 200}; }
    static FakeReply Raw(std::string body) { return {"", std::move(body), 200}; }
    // The body is plain text, so a client that tried to decrypt before looking at the status would
    // report the wrong error.
    static FakeReply Status(int status) { return {"", std::string("down"), status}; }
};

// What the server saw of one POST.
struct SeenRequest {
    std::string plain;  // the decrypted body ("" when it did not decrypt)
    std::string contentType;
};

// Handlers run on the HTTP server's threads while the test sets replies and reads records on its
// own, so _mutex guards everything except _server.
class FakeRewardServer {
public:
    FakeRewardServer() {
        // The list and the reply are handed over as references without the lock; Answer takes it
        // before it touches either.
        _server.Routes().Post("/mulitConfigV2", [this](const httplib::Request& req, httplib::Response& res) {
            Answer(req, res, _configRequests, _configReply);
        });
        _server.Routes().Post("/submitV2", [this](const httplib::Request& req, httplib::Response& res) {
            Answer(req, res, _submitRequests, _submitReply);
        });
        _server.Routes().Get("/timestamp", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(_mutex);
            // Counted before the status is checked, so refused time requests are included.
            ++_timeRequests;
            if (_timeStatus != 200) {
                res.status = _timeStatus;
                return;
            }
            // The time is sent as plain JSON, unlike the two POST routes, whose replies are
            // encrypted.
            res.set_content(R"({"timestamp": )" + std::to_string(_timestampMs) + "}", "application/json");
        });
        // Starts after the routes are in place, so no request can arrive before its handler
        // exists.
        _server.Start();
    }

    std::string BaseUrl() const { return _server.BaseUrl(); }

    void SetConfigReply(FakeReply reply) {
        std::lock_guard lock(_mutex);
        _configReply = std::move(reply);
    }
    void SetSubmitReply(FakeReply reply) {
        std::lock_guard lock(_mutex);
        _submitReply = std::move(reply);
    }
    void SetTimestampMs(int64_t ms) {
        std::lock_guard lock(_mutex);
        _timestampMs = ms;
    }
    void SetTimeStatus(int status) {
        std::lock_guard lock(_mutex);
        _timeStatus = status;
    }
    std::vector<SeenRequest> ConfigRequests() {
        std::lock_guard lock(_mutex);
        // Returns a copy made under the lock, so the test can go through it while further requests
        // arrive.
        return _configRequests;
    }
    std::vector<SeenRequest> SubmitRequests() {
        std::lock_guard lock(_mutex);
        return _submitRequests;
    }
    int TimeRequests() {
        std::lock_guard lock(_mutex);
        return _timeRequests;
    }

    // Encrypts first and then encodes as Base64, the reverse of what Answer does with a request.
    // The key parameter lets a test produce text that does not match kKey.
    static std::string Encrypt(const std::string& plain, const std::string& key = kKey) {
        return Crypto::Base64Encode(Crypto::AesEncrypt(plain, key));
    }

private:
    void Answer(const httplib::Request& req, httplib::Response& res, std::vector<SeenRequest>& seen,
                const FakeReply& reply) {
        // Held to the end, because seen and reply refer to guarded members.
        std::lock_guard lock(_mutex);
        SeenRequest request;
        request.contentType = req.get_header_value("Content-Type");
        // A body that does not decrypt is still recorded, with plain left empty, so the number of
        // requests stays right and the exception does not leave the handler.
        try {
            request.plain = Crypto::AesDecrypt(Crypto::Base64Decode(req.body), kKey);
        } catch (const CryptoError&) {
        }
        seen.push_back(request);
        res.status = reply.status;
        res.set_content(reply.rawBody ? *reply.rawBody : Encrypt(reply.json), "text/plain");
    }

    LocalHttpServer _server;
    std::mutex _mutex;
    // Until a test sets something else, both POST routes give a well-formed refusal, not a
    // transport error.
    FakeReply _configReply = FakeReply::Json(R"({"isSuccess": false})");
    FakeReply _submitReply = FakeReply::Json(R"({"isSuccess": false, "msg": "not set"})");
    int64_t _timestampMs = 1'767'225'600'000;
    int _timeStatus = 200;
    std::vector<SeenRequest> _configRequests;
    std::vector<SeenRequest> _submitRequests;
    int _timeRequests = 0;
};

// Configuration builders (the server's member names).
inline nlohmann::ordered_json PopRuleJson(const std::string& name, const std::string& pick, const std::string& param,
                                          const std::string& event, const std::string& coinRule = "",
                                          const std::string& coinNum = "") {
    nlohmann::ordered_json rule{{"name", name}, {"pick_condition", pick}, {"param", param}, {"event", event}};
    // An empty argument leaves the member out instead of sending empty text, which is how tests
    // get rules without coin settings.
    if (!coinRule.empty()) rule["coin_rule_name"] = coinRule;
    if (!coinNum.empty()) rule["coin_num"] = coinNum;
    return rule;
}

inline nlohmann::ordered_json ItemJson(const std::string& name, const std::string& value,
                                       nlohmann::ordered_json conditions = nlohmann::ordered_json::array()) {
    // The value is passed as text because the parser expects numbers in that form, such as "0.5".
    return {{"item_name", name}, {"value", value}, {"item_conditions", std::move(conditions)}};
}

// The rules and items are lists, not JSON values: "{rule}" as a JSON value is an array under g++ but the rule
// itself under clang.
inline nlohmann::ordered_json CurrencyJson(const std::string& currency, const std::string& cashRule,
                                           const std::vector<std::string>& params,
                                           std::vector<nlohmann::ordered_json> popRules = {},
                                           std::vector<nlohmann::ordered_json> items = {},
                                           const std::string& isFloat = "1") {
    // Starts as an array so that an empty params list is sent as [] and not as null.
    nlohmann::ordered_json cashParams = nlohmann::ordered_json::array();
    // Wraps each text in an object of its own, so "0,1,2" becomes {"param": "0,1,2"}.
    for (const auto& p : params) cashParams.push_back({{"param", p}});
    return {{"currency", currency},
            {"is_float", isFloat},
            {"item_configs", nlohmann::ordered_json(std::move(items))},
            {"pop_rules", nlohmann::ordered_json(std::move(popRules))},
            {"cash_rule", {{"name", cashRule}, {"params", std::move(cashParams)}}}};
}

inline std::string ConfigText(const std::vector<nlohmann::ordered_json>& currencies, bool isSuccess = true) {
    nlohmann::ordered_json reply{{"isSuccess", isSuccess}};
    // A refusal has no data member at all, and any currencies passed along with it are ignored.
    if (isSuccess) reply["data"] = {{"mulit_currency", currencies}};
    return reply.dump();
}

// A PayPal and an Amazon currency answering "MergePP"/"MergeAM" with the given pick conditions.
inline std::string TwoCurrencyConfig(const std::string& pickPP = "nopop", const std::string& pickAM = "ad") {
    // Order matters to callers that pick an item by index: PayPal's item 0 is pp10 and item 1 is
    // pp50. The third currency has neither rules nor items and is the one with is_float "0".
    return ConfigText({
        CurrencyJson("PayPal", "cost_total", {"0,0.2,0.4", "50,0.01,0.02"},
                     {PopRuleJson("event_with_rate", pickPP, "100", "MergePP", "fixed_coin", "0.3"),
                      PopRuleJson("event_with_rate", "direct", "100", "LevelPP", "fixed_coin", "0.25")},
                     {ItemJson("pp10", "10", {{{"name", "active_day"}, {"param", "2"}, {"op", "moreThan"}}}),
                      ItemJson("pp50", "50")}),
        CurrencyJson("Amazon", "rand_cost_total", {"0,1,2"}, {PopRuleJson("event_with_rate", pickAM, "100", "MergeAM")},
                     {ItemJson("am25", "25")}),
        CurrencyJson("Custom_Coupon", "cost_total", {"0,1,1"}, {}, {}, "0"),
    });
}

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
    // Replaces any earlier content. The temporary stream closes at the end of the statement, so
    // the text is in the file when the function returns.
    std::ofstream(file, std::ios::binary) << text;
}

// The reward client on virtual time, against the fake server (or an unused port when offline).
struct RewardClientFixture : ::testing::Test, VirtualTime {
    // The timings of these tests were set on spans that end only once the frame times reach them.
    RewardClientFixture() : VirtualTime(SpanEnd::Reached) { SettleEachFrame(http); }

    HttpClient http;
    TempDir dir;
    // Built from dir, which therefore has to be declared above it; the same holds for analytics.
    Preferences preferences{dir / "preferences.json"};
    AnalyticsLog analytics{dir.Path(), clock};
    Settings settings;
    // A fixed seed makes random choices and amounts repeat from run to run.
    Random random{7};
    FakeRewardServer server;
    // Declared last and so destroyed first, while the objects passed to Create still exist.
    std::unique_ptr<RdmNS::RdmSdk> sdk;

    std::filesystem::path CacheFile() const { return dir / "rdm_config.dat"; }

    // Call this or UseOffline before CreateSdk, so that the client has the address from the start.
    void UseServer() { settings.rewardServerUrl = server.BaseUrl(); }
    // Nothing listens on the port, so requests fail on the local machine without reaching a
    // network.
    void UseOffline() { settings.rewardServerUrl = "http://127.0.0.1:" + std::to_string(UnusedPort()); }

    void CreateSdk() {
        // If a test calls this again, the new sdk is created while the earlier one still exists;
        // the assignment then destroys the earlier one.
        sdk = RdmNS::RdmSdk::Create({http, clock, preferences, analytics, settings, dir.Path(), random});
        ASSERT_NE(sdk, nullptr);
    }

    // Frames until the status leaves INITING, at most a minute of virtual time.
    void RunUntilLoaded() {
        // The loop also ends at the frame limit with the status still INITING, so callers need to
        // check the status afterwards, as ReviewTest::Open does.
        for (int i = 0; i < 3600 && RdmNS::RdmApi::GetRdmStatus() == RdmStatus::INITING; ++i) Frame();
    }

    struct OpenOutcome {
        int successes = 0;
        int failures = 0;
        std::string failMessage;
        // Stays empty until the success callback runs, so it also tells "no config" from an empty
        // config.
        std::optional<RdmNS::RdmConfig> config;
    };
    // Inits with a fixed identity and keeps what the callbacks report.
    void Init(OpenOutcome& outcome, const std::string& channel = "organic") {
        // Filled by position, so the order must match InitInfo. The request checks in the review
        // tests expect these same values.
        RdmNS::InitInfo info{"Pathmerge", "android", "idfa-1", "1.0.0", "device-1", channel, "com.pathmerge.game"};
        RdmNS::RdmApi::Init(
            info,
            [&outcome](const RdmNS::RdmConfig& config) {
                ++outcome.successes;
                outcome.config = config;
            },
            [&outcome](const std::string& message) {
                ++outcome.failures;
                outcome.failMessage = message;
            });
    }

    // Lines of the analytics log with the given event name.
    std::vector<nlohmann::json> AnalyticsEvents(const std::string& name) const {
        std::vector<nlohmann::json> events;
        // Reads the file anew on each call, so the result covers what has been written up to that
        // moment.
        std::istringstream lines(ReadFile(analytics.Path()));
        for (std::string line; std::getline(lines, line);) {
            // A line that is not valid JSON throws and so fails the test instead of being passed
            // over.
            auto json = nlohmann::json::parse(line);
            // An entry without an event name reads as empty text and is skipped.
            if (json.value("event", "") == name) events.push_back(json);
        }
        return events;
    }
};

}  // namespace pm::test
