#include "engine/io/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pm {

struct HttpClient::Transfer {
    std::shared_ptr<HttpRequest> request = std::make_shared<HttpRequest>();
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    bool tooLarge = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    char error[CURL_ERROR_SIZE] = {};

    // curl's write callback; a short count makes curl end the transfer with a write error.
    static size_t AppendBody(char* data, size_t size, size_t count, void* target) {
        auto* transfer = static_cast<Transfer*>(target);
        size_t bytes = size * count;
        if (transfer->body.size() + bytes > kMaxReplyBytes) {
            transfer->tooLarge = true;
            return 0;
        }
        transfer->body.append(data, bytes);
        return bytes;
    }

    ~Transfer() {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

namespace {

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

void InitCurlOnce() {
    static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) throw std::runtime_error(std::string("curl init failed: ") + curl_easy_strerror(rc));
}

HttpResponse Failed(std::string error) {
    HttpResponse response;
    response.done = true;
    response.error = std::move(error);
    return response;
}

}  // namespace

HttpClient::HttpClient() {
    InitCurlOnce();
    _multi = curl_multi_init();
    if (!_multi) throw std::runtime_error("curl_multi_init failed");
}

HttpClient::~HttpClient() {
    CancelAll();
    curl_multi_cleanup(Multi(_multi));
}

void HttpClient::CancelAll() {
    // A cancelled awaiter may still start a request while it unwinds: repeat until none is left.
    while (!_transfers.empty()) {
        auto transfers = std::exchange(_transfers, {});
        for (auto& [easy, transfer] : transfers) {
            curl_multi_remove_handle(Multi(_multi), transfer->easy);
            transfer->request->Abandon("request aborted: the HTTP client was closed");
        }
    }
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, const HttpHeaders& headers,
                                             std::chrono::milliseconds timeout) {
    return Start(url, nullptr, headers, timeout);
}

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, const std::string& body,
                                              const HttpHeaders& headers, std::chrono::milliseconds timeout) {
    return Start(url, &body, headers, timeout);
}

Task<HttpResponse> HttpClient::GetAsync(const std::string& url, const HttpHeaders& headers,
                                        std::chrono::milliseconds timeout) {
    return Get(url, headers, timeout)->Completion();
}

Task<HttpResponse> HttpClient::PostAsync(const std::string& url, const std::string& body, const HttpHeaders& headers,
                                         std::chrono::milliseconds timeout) {
    return Post(url, body, headers, timeout)->Completion();
}

std::shared_ptr<HttpRequest> HttpClient::Start(const std::string& url, const std::string* body,
                                               const HttpHeaders& headers, std::chrono::milliseconds timeout) {
    auto transfer = std::make_unique<Transfer>();
    auto request = transfer->request;
    transfer->easy = curl_easy_init();
    if (!transfer->easy) {
        request->Finish(Failed("cannot create a web request"));
        return request;
    }
    CURL* easy = transfer->easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::AppendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    // Refused before reading when the server announces the size.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
    if (body) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body->c_str());
    }
    for (const auto& [name, value] : headers) {
        curl_slist* grown = curl_slist_append(transfer->headers, (name + ": " + value).c_str());
        if (!grown) {
            request->Finish(Failed("cannot add the header " + name));
            return request;
        }
        transfer->headers = grown;
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    CURLMcode rc = curl_multi_add_handle(Multi(_multi), easy);
    if (rc != CURLM_OK) {
        request->Finish(Failed(std::string("cannot start the web request: ") + curl_multi_strerror(rc)));
        return request;
    }
    _transfers.emplace(easy, std::move(transfer));
    return request;
}

void HttpClient::Poll() {
    if (_transfers.empty()) return;
    int running = 0;
    CURLMcode performed = curl_multi_perform(Multi(_multi), &running);

    std::vector<std::pair<std::shared_ptr<HttpRequest>, HttpResponse>> finished;
    if (performed != CURLM_OK) {
        // The multi handle is unusable: end every transfer rather than leave them waiting forever.
        for (auto& [easy, transfer] : _transfers) {
            curl_multi_remove_handle(Multi(_multi), transfer->easy);
            finished.emplace_back(transfer->request,
                                  Failed(std::string("web requests failed: ") + curl_multi_strerror(performed)));
        }
        _transfers.clear();
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(_multi), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        auto it = _transfers.find(message->easy_handle);
        if (it == _transfers.end()) continue;
        Transfer& transfer = *it->second;

        HttpResponse response;
        response.done = true;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &response.responseCode);
        response.body = std::move(transfer.body);
        CURLcode result = message->data.result;
        if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            response.body.clear();
            response.error = "the reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes";
        } else if (result != CURLE_OK) {
            response.error = transfer.error[0] ? transfer.error : curl_easy_strerror(result);
        } else if (response.responseCode >= 400) {
            response.error = "HTTP error " + std::to_string(response.responseCode);
        }
        finished.emplace_back(transfer.request, std::move(response));

        curl_multi_remove_handle(Multi(_multi), transfer.easy);
        _transfers.erase(it);
    }
    // Completing resumes awaiters, which may start new requests: only after the bookkeeping is done.
    for (auto& [request, response] : finished) request->Finish(std::move(response));
}

void HttpClient::WaitForReplies(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        Poll();
        Clock::time_point now = Clock::now();
        Clock::duration left = Clock::duration::zero();
        for (const auto& [easy, transfer] : _transfers) left = std::max(left, transfer->started + limit - now);
        if (left <= Clock::duration::zero()) return;
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        curl_multi_poll(Multi(_multi), nullptr, 0, static_cast<int>(std::min<int64_t>(ms, 50)), nullptr);
    }
}

}  // namespace pm
