/*
 * Answers the game's three HTTP routes. A submitted body is decoded to JSON, parsed into a request
 * struct, checked against the configuration and handed to the review store, whose verdict becomes
 * the encrypted reply. Handlers run on worker threads and share the current configuration through
 * one mutex-guarded pointer: a handler that needs it copies the pointer once at its start, so a
 * reload swaps in a new object without disturbing requests in progress. The constructor loads the
 * first configuration before it registers the routes, and Bind() comes before Serve().
 */
#include "server/RewardServer.h"

#include "server/RequestParser.h"
#include "server/RequestTrace.h"
#include "server/SubmitValidator.h"

#include <httplib.h>
#include <spdlog/fmt/fmt.h>

#include <set>

namespace pm::rewardd {
namespace {

using nlohmann::ordered_json;

constexpr const char* kPlainText = "text/plain";

// For bodies that could not be read: the reason goes out as unencrypted text with an HTTP error
// status. Requests that were read but break a rule get an encrypted reply from the lambda in
// OnSubmit() instead.
void Refuse(httplib::Response& response, int status, const std::string& reason) {
    response.status = status;
    response.set_content(reason, kPlainText);
    RequestTrace::Note(" (" + reason + ")");
}

int64_t Seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Unknown paths collapse into one label, so the result has at most four values however many paths
// clients try.
std::string GameRoute(const std::string& path) {
    static const std::set<std::string> routes = {"/mulitConfigV2", "/submitV2", "/timestamp"};
    return routes.count(path) ? path : "other";
}

}  // namespace

RewardServer::RewardServer(RewardConfig config, ReviewStore& store, const std::string& key, RequestLog& log,
                           Metrics& metrics, Clock clock, HttpLimits limits)
    : _store(store), _clock(std::move(clock)), _codec(key), _http(std::make_unique<GuardedHttpServer>(limits)) {
    // Encodes the reply, so it needs _codec from the initializer list; it also makes _served
    // non-null before a handler can run.
    Reload(std::move(config));

    auto& http = *_http;
    http.set_payload_max_length(kMaxBodySize);
    // Stop() waits for idle keep-alive connections to time out, so they are not kept long; a busy one
    // stays open for many requests.
    http.set_keep_alive_timeout(1);
    http.set_keep_alive_max_count(1000);
    // Headers and body go out in separate writes; Nagle would hold the body for the peer's delayed ACK.
    http.set_tcp_nodelay(true);
    http.Post("/mulitConfigV2", [this](const auto& req, auto& res) { OnConfig(req, res); });
    http.Post("/submitV2", [this](const auto& req, auto& res) { OnSubmit(req, res); });
    http.Get("/timestamp", [this](const auto& req, auto& res) { OnTimestamp(req, res); });
    // Without these entries a known path asked with the wrong method would answer 404 like an
    // unknown one.
    auto wrongMethod = [](const httplib::Request&, httplib::Response& res) { res.status = 405; };
    http.Get("/mulitConfigV2", wrongMethod);
    http.Get("/submitV2", wrongMethod);
    http.Post("/timestamp", wrongMethod);
    RequestTrace::Install(http, log, metrics, "game", GameRoute);
}

RewardServer::~RewardServer() = default;

void RewardServer::Reload(RewardConfig config) {
    ordered_json reply;
    reply["isSuccess"] = true;
    reply["data"] = config.Document();
    // The reply was built from config above, so config can be moved away here. Encoding happens
    // before the lock is taken, and if it throws, the old configuration stays in place.
    auto served = std::make_shared<const Served>(Served{std::move(config), _codec.Encode(reply)});
    std::lock_guard lock(_servedMutex);
    _served = std::move(served);
}

std::shared_ptr<const RewardServer::Served> RewardServer::Current() const {
    std::lock_guard lock(_servedMutex);
    return _served;
}

std::shared_ptr<const RewardConfig> RewardServer::Config() const {
    auto served = Current();
    // An aliasing shared_ptr: it points at the config member but shares ownership of the whole
    // Served, so the configuration outlives a reload for as long as the caller holds it.
    return {served, &served->config};
}

int RewardServer::Bind(const std::string& host, int port) { return _http->Bind(host, port); }
void RewardServer::Serve() { _http->Serve(); }
void RewardServer::Stop() { _http->Stop(); }

void RewardServer::OnConfig(const httplib::Request& request, httplib::Response& response) {
    auto served = Current();
    try {
        // The parsed result is dropped; the call only rejects malformed requests, since the reply
        // is the same for every valid one.
        RequestParser::ParseConfig(_codec.Decode(request.body));
    } catch (const WireError& e) {
        return Refuse(response, 400, e.what());
    } catch (const RequestError& e) {
        return Refuse(response, 400, e.what());
    }
    response.set_content(served->reply, kPlainText);
}

void RewardServer::OnSubmit(const httplib::Request& request, httplib::Response& response) {
    auto served = Current();
    SubmitRequest submit;
    try {
        submit = RequestParser::ParseSubmit(_codec.Decode(request.body));
    } catch (const WireError& e) {
        return Refuse(response, 400, e.what());
    } catch (const RequestError& e) {
        return Refuse(response, 400, e.what());
    }

    auto refuse = [&](const std::string& reason) {
        ordered_json reply;
        reply["isSuccess"] = false;
        reply["msg"] = reason;
        RequestTrace::Note(" refused: " + reason);
        response.set_content(_codec.Encode(reply), kPlainText);
    };
    // The validator keeps a reference to the configuration, which the local served pointer holds
    // alive.
    auto reason = SubmitValidator(served->config).Check(submit);
    if (!reason.empty()) return refuse(reason);

    const auto& cash = submit.cashInfo;
    Review review;
    // Taken once from the server's clock: the same second is stored, used for the hourly limit and
    // returned to the client.
    review.time = Seconds(_clock());
    review.deviceId = submit.deviceId;
    review.gameId = submit.gameId;
    review.account = cash.paypalAccount;
    review.email = cash.email;
    review.currency = cash.itemCurrency;
    review.item = cash.itemName;
    review.itemValue = cash.itemValue;
    review.amount = cash.amount;
    review.achievement = submit.achievement;
    auto outcome = _store.Submit(review, served->config.Limits().submitsPerDeviceHour);
    if (!outcome.refusal.empty()) return refuse(outcome.refusal);
    auto id = std::to_string(outcome.id);

    ordered_json reply;
    reply["isSuccess"] = true;
    // The id travels as text and the timestamp as a number of seconds.
    reply["data"] = {{"reviewId", id}, {"timestamp", review.time}};
    RequestTrace::Note(fmt::format(" review {} accepted: {} {} for {}", id, cash.itemCurrency, cash.itemName,
                                   RequestLog::MaskAccount(cash.paypalAccount)));
    response.set_content(_codec.Encode(reply), kPlainText);
}

void RewardServer::OnTimestamp(const httplib::Request&, httplib::Response& response) {
    // Milliseconds, unlike the seconds in a submit reply: 1700000000 there is 1700000000000 here.
    // This reply is plain JSON and does not pass through the codec.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(_clock().time_since_epoch()).count();
    ordered_json reply;
    reply["timestamp"] = ms;
    response.set_content(reply.dump(), "application/json");
}

}  // namespace pm::rewardd
