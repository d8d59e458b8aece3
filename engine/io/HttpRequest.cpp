#include "engine/io/HttpRequest.h"

namespace pm {

Task<HttpResponse> HttpRequest::Completion() {
    TaskCompletionSource<HttpResponse> source;
    if (_response.done) {
        source.SetResult(_response);
    } else {
        _waiters.push_back(source);
    }
    return source.GetTask();
}

void HttpRequest::Finish(HttpResponse response) {
    _response = std::move(response);
    _response.done = true;
    // A resumed awaiter may ask this request for another completion: work on a list of our own.
    auto waiters = std::exchange(_waiters, {});
    for (auto& waiter : waiters) waiter.SetResult(_response);
}

void HttpRequest::Abandon(std::string error) {
    _response.done = true;
    _response.error = std::move(error);
    auto waiters = std::exchange(_waiters, {});
    for (auto& waiter : waiters) waiter.Cancel();
}

}  // namespace pm
