#pragma once
// Web requests over libcurl's multi interface, driven by Poll() once per frame on the main thread.
//
// Game code either keeps the shared HttpRequest and polls IsDone() every frame, or awaits the Task
// form; both complete inside Poll(), so nothing runs on another thread.
#include "engine/io/HttpRequest.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

namespace pm {

class HttpClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};
    // No reply the game reads is near this size; a larger one ends with an error, unread.
    static constexpr size_t kMaxReplyBytes = 1 << 20;

    HttpClient();
    // Stops every request still running: each reads as done with an error, and awaiters are cancelled.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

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
    size_t PendingCount() const { return _transfers.size(); }

private:
    struct Transfer;

    std::shared_ptr<HttpRequest> Start(const std::string& url, const std::string* body, const HttpHeaders& headers,
                                       std::chrono::milliseconds timeout);

    void* _multi = nullptr;
    std::unordered_map<void*, std::unique_ptr<Transfer>> _transfers;
};

}  // namespace pm
