#pragma once
// The reward client's request sender: builds the requests, encrypts, posts and reads the replies.
#include "engine/core/Task.h"
#include "engine/io/HttpClient.h"
#include "game/rewardclient/InitInfo.h"
#include "game/rewardclient/RdmRecords.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pm::RdmNS {

using OpenRdmFail = std::function<void(const std::string& msg)>;
using ReviewSuccessDelegate = std::function<void(const std::string& result, int64_t timestamp)>;
using ReviewFailDelegate = std::function<void(int64_t code, const std::string& errorMsg)>;
using GetTimestampSuccess = std::function<void(int64_t timestamp)>;
using GetTimestampFail = std::function<void(int64_t code, const std::string& errorMsg)>;

class RdmCallbackManager {
public:
    static constexpr std::chrono::milliseconds kPostTimeout{15000};
    static constexpr std::chrono::milliseconds kTimeTimeout{5000};

    // The outcome of one encrypted exchange.
    struct Exchange {
        // The server answered without a transport or HTTP error.
        bool delivered = false;
        long code = 0;
        // The transport's error text (or "aes encryptor error" when nothing could be sent).
        std::string error;
        // The decrypted reply; none when it could not be decrypted.
        std::optional<std::string> reply;
    };

    // A decrypted cash-out reply as read: accepted with its review id and time stamp, refused with the
    // server's reason, or unusable, saying why.
    struct ReviewReply {
        std::optional<std::string> unusable;
        bool isSuccess = false;
        std::string reviewId;
        int64_t timestamp = 0;
        std::string msg;
    };
    static ReviewReply ReadReviewReply(std::string_view text);

    RdmCallbackManager(HttpClient& http, std::string aesSecret);
    RdmCallbackManager(const RdmCallbackManager&) = delete;
    RdmCallbackManager& operator=(const RdmCallbackManager&) = delete;

    static nlohmann::ordered_json ConfigRequest(const InitInfo& info);
    static nlohmann::ordered_json ReviewRequest(const InitInfo& info, const RdmItem& item, const std::string& email,
                                                const std::string& account, float amount,
                                                const std::map<std::string, std::string>& achievement);

    // POSTs the request's JSON text encrypted, as "text/plain", with the 15 s time-out.
    Task<Exchange> Post(std::string url, std::string plainJson);

    // Submits a cash-out request; success with the review id and time stamp, else fail(code, message).
    void SendReview(std::string url, nlohmann::ordered_json request, ReviewSuccessDelegate success,
                    ReviewFailDelegate fail);

    // Asks the time endpoint; success with whole seconds. Neither callback runs once `owner` is gone.
    void GetTimestamp(std::string url, std::weak_ptr<const void> owner, GetTimestampSuccess success,
                      GetTimestampFail fail);

private:
    Task<void> RunReview(std::string url, nlohmann::ordered_json request, ReviewSuccessDelegate success,
                         ReviewFailDelegate fail);
    Task<void> RunTimestamp(std::string url, std::weak_ptr<const void> owner, GetTimestampSuccess success,
                            GetTimestampFail fail);
    static void LogTransportFailure(const std::string& error);

    HttpClient& _http;
    std::string _aesSecret;
    Lifetime _lifetime;
};

}  // namespace pm::RdmNS
