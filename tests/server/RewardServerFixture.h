#pragma once
// Runs a RewardServer over the sample configuration on a free loopback port, with a fixed clock and a
// captured log, and speaks the game's wire format to it.
#include "engine/io/Crypto.h"
#include "server/RequestLog.h"
#include "server/SqliteReviewStore.h"
#include "server/RewardConfig.h"
#include "server/RewardServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace pm::rewardd::test {

inline constexpr const char* kKey = "Qw7rTp2Lm9Zc4Vb8";
inline constexpr int64_t kNowMs = 1'700'000'123'456;

inline std::string SampleConfigPath() { return std::string(PM_SOURCE_DIR) + "/assets/rewardd/config.json"; }

inline std::string Encrypt(const std::string& text, const std::string& key = kKey) {
    return Crypto::Base64Encode(Crypto::AesEncrypt(text, key));
}

inline nlohmann::ordered_json Decrypt(const std::string& body) {
    return nlohmann::ordered_json::parse(Crypto::AesDecrypt(Crypto::Base64Decode(body), kKey));
}

// A cash-out request as the game's client builds it, for the sample's first PayPal item.
inline nlohmann::ordered_json ValidSubmit() {
    return nlohmann::ordered_json::parse(R"({
        "gameId": "Pathmerge", "packageName": "com.pathmerge.game", "system": "android",
        "deviceId": "device-1", "idfa": "idfa-1",
        "cashInfo": {"amount": 12.5, "paypalAccount": "jane.doe@example.com", "email": "jane.doe@example.com",
                     "itemName": "pp_10", "itemValue": 10, "itemCurrency": "PayPal"},
        "achievement": {"RDM_active_day": "3", "RDM_cash_amount_PayPal": "12.5"}
    })");
}

inline nlohmann::ordered_json ValidConfigRequest() {
    return nlohmann::ordered_json::parse(R"({"gameId": "Pathmerge", "system": "android",
        "packageName": "com.pathmerge.game", "deviceId": "device-1", "idfa": "idfa-1", "channel": "organic"})");
}

class RewardServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        _config.emplace(RewardConfig::Load(SampleConfigPath()));
        _store = std::make_unique<SqliteReviewStore>(_dir / "reviews.db");
        _server = std::make_unique<RewardServer>(
            *_config, *_store, kKey, _log, _metrics,
            [this] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(_nowMs.load())); },
            _limits);
        _port = _server->Bind("127.0.0.1", 0);
        _thread = std::thread([this] { _server->Serve(); });
    }

    void TearDown() override { StopServer(); }

    // Waits for the workers too, so the log is complete (a worker logs after it has answered).
    void StopServer() {
        if (!_thread.joinable()) return;
        _server->Stop();
        _thread.join();
    }

    httplib::Result Post(const std::string& path, const std::string& body) {
        httplib::Client client("127.0.0.1", _port);
        return client.Post(path.c_str(), body, "text/plain");
    }

    httplib::Result Get(const std::string& path) {
        httplib::Client client("127.0.0.1", _port);
        return client.Get(path.c_str());
    }

    // Posts an encrypted request and returns the decrypted reply; fails the test on a transport error.
    nlohmann::ordered_json Exchange(const std::string& path, const nlohmann::ordered_json& request) {
        auto result = Post(path, Encrypt(request.dump()));
        EXPECT_TRUE(result) << httplib::to_string(result.error());
        if (!result) return {};
        EXPECT_EQ(result->status, 200) << result->body;
        return Decrypt(result->body);
    }

    std::string LogAfterStop() {
        StopServer();
        return _logText.str();
    }

    // Set before SetUp (in a derived fixture's constructor) to run the server under other limits.
    HttpLimits _limits;
    std::atomic<int64_t> _nowMs{kNowMs};
    pm::test::TempDir _dir;
    std::ostringstream _logText;
    RequestLog _log{_logText};
    Metrics _metrics;
    std::optional<RewardConfig> _config;
    std::unique_ptr<ReviewStore> _store;
    std::unique_ptr<RewardServer> _server;
    std::thread _thread;
    int _port = 0;
};

}  // namespace pm::rewardd::test
