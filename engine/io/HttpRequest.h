#pragma once
// One web request of the HttpClient, shared with the game code that polls or awaits it.
#include "engine/core/Task.h"

#include <string>
#include <utility>
#include <vector>

namespace pm {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The outcome of a request. A refused connection, a time-out, a status of 400 and above or a reply
// over HttpClient::kMaxReplyBytes each leave a non-empty error; the body is kept in every case but
// the last.
struct HttpResponse {
    bool done = false;
    long responseCode = 0;
    std::string error;
    std::string body;

    bool Succeeded() const { return done && error.empty(); }
};

class HttpRequest {
public:
    bool IsDone() const { return _response.done; }
    long ResponseCode() const { return _response.responseCode; }
    const std::string& Error() const { return _response.error; }
    const std::string& Body() const { return _response.body; }
    const HttpResponse& Response() const { return _response; }

    // Completes on the frame loop (from HttpClient::Poll) when the request ends, or at once when it
    // has. Each call gives its own task. Awaiters of a request whose client went away are cancelled.
    Task<HttpResponse> Completion();

private:
    friend class HttpClient;
    void Finish(HttpResponse response);
    void Abandon(std::string error);

    HttpResponse _response;
    std::vector<TaskCompletionSource<HttpResponse>> _waiters;
};

}  // namespace pm
