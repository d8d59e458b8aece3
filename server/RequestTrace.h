#pragma once
// What one request's log line and metrics need, kept per worker thread (a worker answers one request
// at a time, and httplib gives its logger no per-request state of its own).
#include "server/GuardedHttpServer.h"
#include "server/Metrics.h"
#include "server/RequestLog.h"

#include <functional>
#include <string>

namespace pm::rewardd {

class RequestTrace {
public:
    using RouteOf = std::function<std::string(const std::string& path)>;

    // Appended to the request's log line, e.g. " refused: unknown item". Handlers note their own
    // refusals: by the time the line is written the body may have gone out compressed.
    static void Note(const std::string& note);

    // Times every request, gives error answers a plain-text reason (413 also for chunked bodies
    // over the cap) and logs one line per request; metrics are kept by route under the listener's name.
    static void Install(GuardedHttpServer& http, RequestLog& log, Metrics& metrics, std::string listener,
                        RouteOf routeOf);
};

}  // namespace pm::rewardd
