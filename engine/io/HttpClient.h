#pragma once
// Web requests over libcurl's multi interface, driven by Poll() once per frame on the main thread.
// libcurl is opened when the first request starts (or before, see LoadInBackground()); when it cannot
// be, every request ends at once with the reason as its error.
//
// Game code either keeps the shared HttpRequest and polls IsDone() every frame, or awaits the Task
// form; both complete inside Poll(), so nothing runs on another thread.
#include "engine/io/CurlLibrary.h"
#include "engine/io/HttpRequest.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace pm {

// One request as a recording keeps it: its place in the run's order of requests and how it ended.
struct HttpExchange {
    uint64_t sequence = 0;
    std::string method;
    std::string url;
    bool immediate = false;  // ended inside Get or Post, before any poll
    HttpResponse response;
};

// Is told of every request that ends, in the order they end (recording).
class HttpTape {
public:
    virtual ~HttpTape() = default;
    virtual void Finished(const HttpExchange& exchange) = 0;
};

// Stands in for the network in a replay: the recorded replies, each on its recorded frame.
class HttpReplies {
public:
    virtual ~HttpReplies() = default;
    // A request started (its response is empty); the recorded reply when it ended at once.
    virtual std::optional<HttpResponse> Started(const HttpExchange& request) = 0;
    // The next reply recorded for the current frame, none once this frame's are all given.
    virtual std::optional<HttpExchange> NextDue() = 0;
};

class HttpClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};
    // No reply the game reads is near this size; a larger one ends with an error, unread.
    static constexpr size_t kMaxReplyBytes = 1 << 20;

    explicit HttpClient(CurlLibrary& curl = CurlLibrary::Default());
    // A replay's client: it opens no connection, the replies come from `replies`.
    explicit HttpClient(HttpReplies& replies);
    // Stops every request still running: each reads as done with an error, and awaiters are cancelled.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Opens libcurl on another thread now, so that the first request finds it ready.
    void LoadInBackground();

    // The time-out covers the whole request, connection included; zero means none.
    std::shared_ptr<HttpRequest> Get(const std::string& url, const HttpHeaders& headers = {},
                                     std::chrono::milliseconds timeout = kDefaultTimeout);
    std::shared_ptr<HttpRequest> Post(const std::string& url, const std::string& body,
                                      const HttpHeaders& headers = {},
                                      std::chrono::milliseconds timeout = kDefaultTimeout);

    Task<HttpResponse> GetAsync(const std::string& url, const HttpHeaders& headers = {},
                                std::chrono::milliseconds timeout = kDefaultTimeout);
    Task<HttpResponse> PostAsync(const std::string& url, const std::string& body, const HttpHeaders& headers = {},
                                 std::chrono::milliseconds timeout = kDefaultTimeout);

    // Stops every request: each reads as done with an error, and awaiters are cancelled.
    void CancelAll();
    // Moves every transfer on without blocking and completes the ones that ended.
    void Poll();
    // Polls until every transfer has ended or has run for `limit` since it started, whichever
    // comes first; transfers past their limit go on in the background as usual.
    void WaitForReplies(std::chrono::milliseconds limit);
    // Requests on the network (a replay has none).
    size_t PendingCount() const { return _transfers.size(); }
    void SetTape(HttpTape* tape) { _tape = tape; }

private:
    struct Transfer;

    std::shared_ptr<HttpRequest> Start(const std::string& url, const std::string* body, const HttpHeaders& headers,
                                       std::chrono::milliseconds timeout);
    std::shared_ptr<HttpRequest> StartReplayed(HttpExchange exchange);
    void PollReplayed();
    void Finish(const std::shared_ptr<HttpRequest>& request, HttpExchange& exchange, HttpResponse response);
    // libcurl's functions with the multi handle made, or null with `error` set.
    const CurlLibrary::Functions* Curl(std::string& error);

    CurlLibrary* _library = nullptr;
    const CurlLibrary::Functions* _curl = nullptr;
    void* _multi = nullptr;
    std::unordered_map<void*, std::unique_ptr<Transfer>> _transfers;
    uint64_t _nextSequence = 0;
    HttpTape* _tape = nullptr;
    HttpReplies* _replies = nullptr;
    // A replay's requests waiting for their recorded replies, by sequence.
    std::map<uint64_t, std::pair<std::shared_ptr<HttpRequest>, HttpExchange>> _replayed;
};

}  // namespace pm
