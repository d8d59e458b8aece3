/*
 * Starts web requests without blocking and completes them later from Poll, or takes their replies
 * from HttpReplies when the client was built for a replay. Get, Post and their Task forms meet in
 * Start, which numbers the request and parks it in _transfers, or in _replayed under its number.
 * Poll moves curl on, collects what ended and hands each result to Finish, which tells the tape
 * and then the waiting code. Finishing can run code that calls back into the client, so the maps
 * are brought up to date first.
 */
#include "engine/io/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace pm {

// Owns what curl only points to while the request runs: the error buffer, the header list and the
// callback target. It lives on the heap behind a unique_ptr, so these addresses hold when
// ownership moves into _transfers.
struct HttpClient::Transfer {
    explicit Transfer(const CurlLibrary::Functions& curl) : curl(curl) {}

    const CurlLibrary::Functions& curl;
    std::shared_ptr<HttpRequest> request = std::make_shared<HttpRequest>();
    HttpExchange exchange;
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
        // Exactly 1,048,576 bytes pass. With 1,040,000 held, a chunk of 16,384 would make
        // 1,056,384, so it is refused, and the flag tells Poll why curl failed.
        if (transfer->body.size() + bytes > kMaxReplyBytes) {
            transfer->tooLarge = true;
            return 0;
        }
        transfer->body.append(data, bytes);
        return bytes;
    }

    ~Transfer() {
        // The handle goes first because it still refers to the header list. Both calls accept
        // null, as after a failed easy_init.
        curl.easy_cleanup(easy);
        curl.slist_free_all(headers);
    }
};

namespace {

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

HttpResponse Failed(std::string error) {
    HttpResponse response;
    response.done = true;
    response.error = std::move(error);
    return response;
}

}  // namespace

HttpClient::HttpClient(CurlLibrary& curl) : _library(&curl) {}

HttpClient::HttpClient(HttpReplies& replies) : _replies(&replies) {}

HttpClient::~HttpClient() {
    // Easy handles must leave the multi handle before it is cleaned up.
    CancelAll();
    if (_multi) _curl->multi_cleanup(Multi(_multi));
}

void HttpClient::LoadInBackground() {
    if (_library) _library->LoadInBackground();
}

// Reached only from Start, past its replay check, so _library is set. _curl is assigned only once
// _multi exists, so both are usable whenever there are transfers; after a failure both stay null
// and the next request tries again.
const CurlLibrary::Functions* HttpClient::Curl(std::string& error) {
    if (_multi) return _curl;
    const CurlLibrary::Functions* curl = _library->Get();
    if (!curl) {
        error = _library->Error();
        return nullptr;
    }
    _multi = curl->multi_init();
    if (!_multi) {
        error = "cannot start web requests: curl_multi_init failed";
        return nullptr;
    }
    _curl = curl;
    return _curl;
}

void HttpClient::CancelAll() {
    // A cancelled awaiter may still start a request while it unwinds: repeat until none is left.
    while (!_transfers.empty() || !_replayed.empty()) {
        // Takes the map away before walking it, since an awaiter's new request would otherwise
        // insert into the map being iterated.
        auto transfers = std::exchange(_transfers, {});
        for (auto& [easy, transfer] : transfers) {
            _curl->multi_remove_handle(Multi(_multi), transfer->easy);
            transfer->request->Abandon("request aborted: the HTTP client was closed");
        }
        auto replayed = std::exchange(_replayed, {});
        for (auto& [sequence, waiting] : replayed) waiting.first->Abandon("request aborted: the HTTP client was closed");
    }
}

void HttpClient::Finish(const std::shared_ptr<HttpRequest>& request, HttpExchange& exchange, HttpResponse response) {
    response.done = true;
    // The tape hears first: finishing the request may resume code whose own request ends at once,
    // and that one must be recorded after this one.
    if (_tape) {
        exchange.response = response;
        _tape->Finished(exchange);
    }
    request->Finish(std::move(response));
}

std::shared_ptr<HttpRequest> HttpClient::StartReplayed(HttpExchange exchange) {
    auto request = std::make_shared<HttpRequest>();
    if (auto reply = _replies->Started(exchange)) {
        exchange.immediate = true;
        Finish(request, exchange, std::move(*reply));
        return request;
    }
    // PollReplayed looks the request up by this number, so replies match only when a replay starts
    // its requests in the recorded order.
    _replayed.emplace(exchange.sequence, std::make_pair(request, std::move(exchange)));
    return request;
}

void HttpClient::PollReplayed() {
    while (auto due = _replies->NextDue()) {
        auto it = _replayed.find(due->sequence);
        // A reply for a request this run never made: the replies themselves report the divergence.
        if (it == _replayed.end()) continue;
        auto [request, exchange] = std::move(it->second);
        // Erased before Finish, which may start requests that add to _replayed.
        _replayed.erase(it);
        Finish(request, exchange, std::move(due->response));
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
    // Get runs now, not when the Task is awaited, and copies the url and headers, so the arguments
    // need to last only for this call.
    return Get(url, headers, timeout)->Completion();
}

Task<HttpResponse> HttpClient::PostAsync(const std::string& url, const std::string& body, const HttpHeaders& headers,
                                         std::chrono::milliseconds timeout) {
    return Post(url, body, headers, timeout)->Completion();
}

std::shared_ptr<HttpRequest> HttpClient::Start(const std::string& url, const std::string* body,
                                               const HttpHeaders& headers, std::chrono::milliseconds timeout) {
    // The number is taken before anything can fail, so requests that end at once count too. A null
    // body means GET; an empty one is still a POST.
    HttpExchange exchange{_nextSequence++, body ? "POST" : "GET", url, false, {}};
    if (_replies) return StartReplayed(std::move(exchange));
    std::string unavailable;
    const CurlLibrary::Functions* curl = Curl(unavailable);
    if (!curl) {
        auto request = std::make_shared<HttpRequest>();
        exchange.immediate = true;
        Finish(request, exchange, Failed(unavailable));
        return request;
    }
    auto transfer = std::make_unique<Transfer>(*curl);
    auto request = transfer->request;
    transfer->exchange = exchange;
    // Stays true until curl accepts the transfer, so each early return below is recorded as having
    // ended inside Start.
    transfer->exchange.immediate = true;
    transfer->easy = curl->easy_init();
    if (!transfer->easy) {
        Finish(request, transfer->exchange, Failed("cannot create a web request"));
        return request;
    }
    CURL* easy = transfer->easy;
    curl->easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::AppendBody);
    curl->easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    // Refused before reading when the server announces the size.
    curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
    if (body) {
        curl->easy_setopt(easy, CURLOPT_POST, 1L);
        // Set before the copy so that curl takes exactly this many bytes; without it the copy
        // would stop at the first zero byte.
        curl->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl->easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body->c_str());
    }
    for (const auto& [name, value] : headers) {
        // Kept apart until checked: storing a null would lose the headers already added, which
        // ~Transfer must free.
        curl_slist* grown = curl->slist_append(transfer->headers, (name + ": " + value).c_str());
        if (!grown) {
            Finish(request, transfer->exchange, Failed("cannot add the header " + name));
            return request;
        }
        transfer->headers = grown;
    }
    curl->easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    CURLMcode rc = curl->multi_add_handle(Multi(_multi), easy);
    if (rc != CURLM_OK) {
        Finish(request, transfer->exchange, Failed(std::string("cannot start the web request: ") + curl->multi_strerror(rc)));
        return request;
    }
    transfer->exchange.immediate = false;
    _transfers.emplace(easy, std::move(transfer));
    return request;
}

void HttpClient::Poll() {
    if (_replies) {
        PollReplayed();
        return;
    }
    if (_transfers.empty()) return;
    int running = 0;
    CURLMcode performed = _curl->multi_perform(Multi(_multi), &running);

    struct Ended {
        std::shared_ptr<HttpRequest> request;
        HttpExchange exchange;
        HttpResponse response;
    };
    std::vector<Ended> finished;
    if (performed != CURLM_OK) {
        // The multi handle is unusable: end every transfer rather than leave them waiting forever.
        for (auto& [easy, transfer] : _transfers) {
            _curl->multi_remove_handle(Multi(_multi), transfer->easy);
            finished.push_back({transfer->request, std::move(transfer->exchange),
                                Failed(std::string("web requests failed: ") + _curl->multi_strerror(performed))});
        }
        _transfers.clear();
    }
    int queued = 0;
    while (CURLMsg* message = _curl->multi_info_read(Multi(_multi), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        auto it = _transfers.find(message->easy_handle);
        if (it == _transfers.end()) continue;
        Transfer& transfer = *it->second;

        HttpResponse response;
        response.done = true;
        _curl->easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &response.responseCode);
        response.body = std::move(transfer.body);
        // Read before multi_remove_handle, which invalidates the message.
        CURLcode result = message->data.result;
        // Checked first, because a body refused by AppendBody also shows up as a curl error. Other
        // failures keep the bytes received: a 404 gives "HTTP error 404" along with its body.
        if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            response.body.clear();
            response.error = "the reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes";
        } else if (result != CURLE_OK) {
            response.error = transfer.error[0] ? transfer.error : _curl->easy_strerror(result);
        } else if (response.responseCode >= 400) {
            response.error = "HTTP error " + std::to_string(response.responseCode);
        }
        finished.push_back({transfer.request, std::move(transfer.exchange), std::move(response)});

        // Erasing destroys the Transfer and its easy handle, which must be out of the multi handle
        // by then.
        _curl->multi_remove_handle(Multi(_multi), transfer.easy);
        _transfers.erase(it);
    }
    // Completing resumes awaiters, which may start new requests: only after the bookkeeping is done.
    for (auto& ended : finished) Finish(ended.request, ended.exchange, std::move(ended.response));
}

void HttpClient::WaitForReplies(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        Poll();
        Clock::time_point now = Clock::now();
        Clock::duration left = Clock::duration::zero();
        // The longest remainder decides: with a limit of 2000 ms, transfers started 1900 and 500
        // ms ago leave 100 and 1500, so waiting may go on for 1500. A replay has no transfers, so
        // it polls once and returns.
        for (const auto& [easy, transfer] : _transfers) left = std::max(left, transfer->started + limit - now);
        if (left <= Clock::duration::zero()) return;
        // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on a zero time-out. Each wait
        // is capped at 50 ms before Poll runs again.
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        _curl->multi_poll(Multi(_multi), nullptr, 0, static_cast<int>(std::min<int64_t>(ms, 50)), nullptr);
    }
}

}  // namespace pm
