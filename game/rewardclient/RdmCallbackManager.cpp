/*
 * Builds the JSON bodies of the reward requests, sends them and hands the outcome to callbacks.
 * Post is the encrypted path: it encrypts the text, awaits the HTTP reply and decrypts it into an
 * Exchange. RunReview runs on top of it and passes the decrypted text through ReadReviewReply,
 * while RunTimestamp uses a plain GET without encryption. SendReview and GetTimestamp only start
 * these coroutines and return, so results arrive later through the success or fail callback.
 */
#include "game/rewardclient/RdmCallbackManager.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "game/rewardclient/RdmBase.h"

namespace pm::RdmNS {
namespace {

using Json = nlohmann::json;

// The log keeps the request's shape but not the player's account details.
std::string ForLog(nlohmann::ordered_json request) {
    // The request is taken by value, so the masking below changes only this copy and the body that
    // is sent keeps the real values.
    if (auto cash = request.find("cashInfo"); cash != request.end() && cash->is_object()) {
        for (const char* field : {"paypalAccount", "email"})
            if (cash->contains(field)) (*cash)[field] = "***";
    }
    return request.dump();
}

// Why a cash-out reply cannot be used, or nothing when it can.
std::optional<std::string> MissingInReview(const Json& reply) {
    // The checks run from the outside in, and each one makes the next lookup valid. Text that
    // failed to parse arrives as a discarded value, which is not an object and stops here.
    if (!reply.is_object()) return "review reply is not a JSON object";
    auto ok = reply.find("isSuccess");
    if (ok == reply.end() || !ok->is_boolean()) return "review reply has no boolean \"isSuccess\"";
    // A refusal needs only its "msg"; "data" is not looked at, so a refused reply without it is
    // still usable.
    if (!ok->get<bool>()) {
        auto msg = reply.find("msg");
        if (msg == reply.end() || !msg->is_string()) return "review reply has no text \"msg\"";
        return std::nullopt;
    }
    auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) return "review reply has no object \"data\"";
    auto id = data->find("reviewId");
    if (id == data->end() || !id->is_string()) return "review reply has no text \"data\".\"reviewId\"";
    auto stamp = data->find("timestamp");
    if (stamp == data->end() || !stamp->is_number_integer())
        return "review reply has no integer \"data\".\"timestamp\"";
    return std::nullopt;
}

}  // namespace

RdmCallbackManager::RdmCallbackManager(HttpClient& http, std::string aesSecret)
    : _http(http), _aesSecret(std::move(aesSecret)) {}

// ordered_json writes members in the order they were added, so the order of these lines is the
// order in the sent text.
nlohmann::ordered_json RdmCallbackManager::ConfigRequest(const InitInfo& info) {
    nlohmann::ordered_json request;
    request["gameId"] = info.gameId;
    request["system"] = info.system;
    request["packageName"] = info.packageName;
    request["deviceId"] = info.deviceId;
    request["idfa"] = info.idfa;
    request["channel"] = info.channel;
    return request;
}

nlohmann::ordered_json RdmCallbackManager::ReviewRequest(const InitInfo& info, const RdmItem& item,
                                                         const std::string& email, const std::string& account,
                                                         float amount,
                                                         const std::map<std::string, std::string>& achievement) {
    nlohmann::ordered_json cashInfo;
    // The float widens to double in the JSON value, so 0.1f is written as 0.10000000149011612.
    cashInfo["amount"] = amount;
    cashInfo["paypalAccount"] = account;
    cashInfo["email"] = email;
    cashInfo["itemName"] = item.name;
    cashInfo["itemValue"] = item.value;
    cashInfo["itemCurrency"] = item.currency;
    // Starting from an explicit object makes an empty achievement map go out as {} instead of
    // null.
    nlohmann::ordered_json achieved = nlohmann::ordered_json::object();
    for (const auto& [key, value] : achievement) achieved[key] = value;

    nlohmann::ordered_json request;
    request["gameId"] = info.gameId;
    request["packageName"] = info.packageName;
    request["system"] = RdmBase::GetSystem();
    request["deviceId"] = info.deviceId;
    request["idfa"] = info.idfa;
    request["cashInfo"] = std::move(cashInfo);
    request["achievement"] = std::move(achieved);
    return request;
}

void RdmCallbackManager::LogTransportFailure(const std::string& error) {
    RdmBase::LogError(" http request failed");
    RdmBase::LogError(error);
}

Task<RdmCallbackManager::Exchange> RdmCallbackManager::Post(std::string url, std::string plainJson) {
    co_await BindLifetime(_lifetime);
    Exchange exchange;
    auto body = RdmBase::Encrypt(plainJson, _aesSecret);
    // Without a cipher text nothing is sent; delivered stays false, so callers handle this like a
    // failed transport, with code -1.
    if (!body) {
        exchange.code = -1;
        exchange.error = "aes encryptor error";
        co_return exchange;
    }
    auto request = _http.Post(url, *body, {{"Content-Type", "text/plain"}}, kPostTimeout);
    HttpResponse response = co_await request->Completion();
    exchange.code = response.responseCode;
    if (!response.Succeeded()) {
        LogTransportFailure(response.error);
        exchange.error = response.error;
        co_return exchange;
    }
    // From here the exchange counts as delivered even if Decrypt fails. Callers must check reply
    // as well, since it is then empty.
    exchange.delivered = true;
    exchange.reply = RdmBase::Decrypt(response.body, _aesSecret);
    co_return exchange;
}

void RdmCallbackManager::SendReview(std::string url, nlohmann::ordered_json request, ReviewSuccessDelegate success,
                                    ReviewFailDelegate fail) {
    RunReview(std::move(url), std::move(request), std::move(success), std::move(fail)).Detach();
}

Task<void> RdmCallbackManager::RunReview(std::string url, nlohmann::ordered_json request, ReviewSuccessDelegate success,
                                         ReviewFailDelegate fail) {
    co_await BindLifetime(_lifetime);
    Log::Info("{} : {}", url, ForLog(request));
    auto posting = Post(url, request.dump());
    Exchange exchange = co_await posting;
    if (!exchange.delivered) {
        // Only this branch passes on the code of the exchange; the failures below all report -1.
        if (fail) fail(exchange.code, exchange.error);
        co_return;
    }
    if (!exchange.reply) {
        if (fail) fail(-1, "review reply cannot be decrypted");
        co_return;
    }
    ReviewReply reply = ReadReviewReply(*exchange.reply);
    if (reply.unusable) {
        RdmBase::LogError(*reply.unusable);
        if (fail) fail(-1, *reply.unusable);
        co_return;
    }
    if (!reply.isSuccess) {
        Log::Info("review is not pass right now. reason:{}", reply.msg);
        if (fail) fail(-1, "review is not pass right now." + reply.msg);
        co_return;
    }
    if (success) success(reply.reviewId, reply.timestamp);
}

RdmCallbackManager::ReviewReply RdmCallbackManager::ReadReviewReply(std::string_view text) {
    ReviewReply read;
    Json reply = Json::parse(text, nullptr, false);
    read.unusable = MissingInReview(reply);
    if (read.unusable) return read;
    read.isSuccess = reply["isSuccess"].get<bool>();
    if (!read.isSuccess) {
        read.msg = reply["msg"].get<std::string>();
        return read;
    }
    // Const operator[] on an absent key is undefined behaviour in nlohmann::json, so these reads
    // depend on MissingInReview having found both members with the right types.
    const Json& data = reply["data"];
    read.reviewId = data["reviewId"].get<std::string>();
    read.timestamp = data["timestamp"].get<int64_t>();
    return read;
}

void RdmCallbackManager::GetTimestamp(std::string url, std::weak_ptr<const void> owner, GetTimestampSuccess success,
                                      GetTimestampFail fail) {
    RunTimestamp(std::move(url), std::move(owner), std::move(success), std::move(fail)).Detach();
}

Task<void> RdmCallbackManager::RunTimestamp(std::string url, std::weak_ptr<const void> owner,
                                            GetTimestampSuccess success, GetTimestampFail fail) {
    co_await BindLifetime(_lifetime);
    auto request = _http.Get(url, {}, kTimeTimeout);
    HttpResponse response = co_await request->Completion();
    // The owner may have gone while the request was in flight, so this comes after the await and
    // before either callback. An empty weak_ptr counts as expired too, so neither callback would
    // run.
    if (owner.expired()) co_return;
    if (!response.Succeeded()) {
        LogTransportFailure(response.error);
        if (fail) fail(response.responseCode, response.error);
        co_return;
    }
    Json reply = Json::parse(response.body, nullptr, false);
    // The order matters: contains() must pass before the non-const operator[], which would
    // otherwise insert a null member.
    if (!reply.is_object() || !reply.contains("timestamp") || !reply["timestamp"].is_number_integer()) {
        if (fail) fail(-1, "time reply has no integer \"timestamp\"");
        co_return;
    }
    // An unsigned value beyond int64 wraps negative here, and so is refused with the rest.
    int64_t seconds = reply["timestamp"].get<int64_t>() / 1000;
    // The reply counts milliseconds, so 1700000000123 has become 1700000000 here. The error text
    // quotes the undivided value.
    if (!IsPlausibleUtcSeconds(seconds)) {
        if (fail) fail(-1, "time reply \"timestamp\" is not a plausible time: " + reply["timestamp"].dump());
        co_return;
    }
    if (success) success(seconds);
}

}  // namespace pm::RdmNS
