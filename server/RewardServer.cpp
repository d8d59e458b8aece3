#include "server/RewardServer.h"

#include "server/RequestParser.h"

#include <httplib.h>
#include <spdlog/fmt/fmt.h>

#include <stdexcept>
#include <thread>

namespace pm::rewardd {
namespace {

using nlohmann::ordered_json;

constexpr const char* kPlainText = "text/plain";

// What the log line of the request being answered on this worker thread needs; httplib gives a
// logger no per-request state of its own, and a worker answers one request at a time.
struct RequestContext {
    std::chrono::steady_clock::time_point start;
    bool started = false;
    std::string note;
};

thread_local RequestContext tRequest;

void Refuse(httplib::Response& response, int status, const std::string& reason) {
    response.status = status;
    response.set_content(reason, kPlainText);
    tRequest.note = " (" + reason + ")";
}

const char* DefaultReason(int status) {
    switch (status) {
        case 404: return "not found";
        case 405: return "method not allowed";
        case 413: return "body too large";
        case 500: return "internal error";
        default: return "bad request";
    }
}

int64_t Seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

RewardServer::RewardServer(const RewardConfig& config, ReviewStore& store, const std::string& key, RequestLog& log,
                           Clock clock, HttpLimits limits)
    : _store(store),
      _log(log),
      _clock(std::move(clock)),
      _codec(key),
      _validator(config),
      _submitsPerDeviceHour(config.Limits().submitsPerDeviceHour),
      _http(std::make_unique<GuardedHttpServer>(limits)) {
    // The configuration never changes while the server runs, so its reply is encrypted once.
    ordered_json reply;
    reply["isSuccess"] = true;
    reply["data"] = config.Document();
    _configReply = _codec.Encode(reply);

    auto& http = *_http;
    http.set_payload_max_length(kMaxBodySize);
    // Stop() waits for idle keep-alive connections to time out, so they are not kept long; a busy one
    // stays open for many requests.
    http.set_keep_alive_timeout(1);
    http.set_keep_alive_max_count(1000);
    // Headers and body go out in separate writes; Nagle would hold the body for the peer's delayed ACK.
    http.set_tcp_nodelay(true);
    // httplib's default also sets SO_REUSEPORT, which would let a second server share the port unnoticed.
    http.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    http.Post("/mulitConfigV2", [this](const auto& req, auto& res) { OnConfig(req, res); });
    http.Post("/submitV2", [this](const auto& req, auto& res) { OnSubmit(req, res); });
    http.Get("/timestamp", [this](const auto& req, auto& res) { OnTimestamp(req, res); });
    auto wrongMethod = [](const httplib::Request&, httplib::Response& res) { res.status = 405; };
    http.Get("/mulitConfigV2", wrongMethod);
    http.Get("/submitV2", wrongMethod);
    http.Post("/timestamp", wrongMethod);

    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        tRequest = RequestContext{std::chrono::steady_clock::now(), true, {}};
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res) {
            // A chunked body over the cap ends as a failed read, which httplib answers with 400.
            if (GuardedHttpServer::RequestTooLarge()) res.status = 413;
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            res.set_content(DefaultReason(res.status), kPlainText);
            return httplib::Server::HandlerResponse::Handled;
        }));
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        res.status = 500;
        res.set_content(DefaultReason(500), kPlainText);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            tRequest.note = std::string(" (error: ") + e.what() + ")";
        } catch (...) {
            tRequest.note = " (unknown error)";
        }
    });
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        std::string elapsed = "-";
        if (tRequest.started) {
            std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - tRequest.start;
            elapsed = fmt::format("{:.2f}", ms.count());
        }
        _log.Write(fmt::format("{} {} {} {} ms{}", req.method, req.path, res.status, elapsed, tRequest.note));
        tRequest = RequestContext{};
    });
}

RewardServer::~RewardServer() = default;

int RewardServer::Bind(const std::string& host, int port) {
    int bound = port == 0 ? _http->bind_to_any_port(host) : (_http->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    return bound;
}

void RewardServer::Serve() {
    {
        std::lock_guard lock(_stateMutex);
        if (_stopRequested) return;
        _serving = true;
    }
    _http->listen_after_bind();
    std::lock_guard lock(_stateMutex);
    _serving = false;
}

void RewardServer::Stop() {
    // httplib ignores stop() until its accept loop runs, so wait for that unless Serve() is not in progress.
    while (true) {
        {
            std::lock_guard lock(_stateMutex);
            _stopRequested = true;
            if (!_serving) return;
            if (_http->is_running()) {
                _http->stop();
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void RewardServer::OnConfig(const httplib::Request& request, httplib::Response& response) {
    try {
        RequestParser::ParseConfig(_codec.Decode(request.body));
    } catch (const WireError& e) {
        return Refuse(response, 400, e.what());
    } catch (const RequestError& e) {
        return Refuse(response, 400, e.what());
    }
    response.set_content(_configReply, kPlainText);
}

void RewardServer::OnSubmit(const httplib::Request& request, httplib::Response& response) {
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
        tRequest.note = " refused: " + reason;
        response.set_content(_codec.Encode(reply), kPlainText);
    };
    auto reason = _validator.Check(submit);
    if (!reason.empty()) return refuse(reason);

    const auto& cash = submit.cashInfo;
    Review review;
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
    auto outcome = _store.Submit(review, _submitsPerDeviceHour);
    if (!outcome.refusal.empty()) return refuse(outcome.refusal);
    auto id = std::to_string(outcome.id);

    ordered_json reply;
    reply["isSuccess"] = true;
    reply["data"] = {{"reviewId", id}, {"timestamp", review.time}};
    tRequest.note = fmt::format(" review {} accepted: {} {} for {}", id, cash.itemCurrency, cash.itemName,
                                RequestLog::MaskAccount(cash.paypalAccount));
    response.set_content(_codec.Encode(reply), kPlainText);
}

void RewardServer::OnTimestamp(const httplib::Request&, httplib::Response& response) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(_clock().time_since_epoch()).count();
    ordered_json reply;
    reply["timestamp"] = ms;
    response.set_content(reply.dump(), "application/json");
}

}  // namespace pm::rewardd
