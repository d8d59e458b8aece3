/*
 * Hooks into an HTTP server to time each request, fill in missing error bodies, and write one log
 * line and one metrics record per response. The pre-routing hook starts a per-thread context,
 * handlers may add to its note, the error and exception hooks set it on failure, and the logger
 * reads and clears it. This works because a request stays on one thread from routing to logging.
 */
#include "server/RequestTrace.h"

#include <spdlog/fmt/fmt.h>

#include <chrono>

namespace pm::rewardd {
namespace {

constexpr const char* kPlainText = "text/plain";

struct Context {
    std::chrono::steady_clock::time_point start;
    bool started = false;
    std::string note;
};

thread_local Context tContext;

const char* DefaultReason(int status) {
    switch (status) {
        case 401: return "sign in first";
        case 403: return "forbidden";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 413: return "body too large";
        case 500: return "internal error";
        case 503: return "unavailable";
        default: return "bad request";
    }
}

}  // namespace

// Appended with no separator, so the caller brings its own leading space.
void RequestTrace::Note(const std::string& note) { tContext.note += note; }

void RequestTrace::Install(GuardedHttpServer& http, RequestLog& log, Metrics& metrics, std::string listener,
                           RouteOf routeOf) {
    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        tContext = Context{std::chrono::steady_clock::now(), true, {}};
        // Unhandled lets normal routing go on.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // A chunked body over the cap ends as a failed read, which httplib answers with 400.
        if (GuardedHttpServer::RequestTooLarge()) res.status = 413;
        // A body written by a handler or by the exception hook is left as it is.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        res.set_content(DefaultReason(res.status), kPlainText);
        // A handler's more precise note wins. Otherwise a 404 is logged with " (not found)".
        if (tContext.note.empty()) tContext.note = std::string(" (") + DefaultReason(res.status) + ")";
        return httplib::Server::HandlerResponse::Handled;
    }));
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        res.status = 500;
        // The client gets only the general text; the exception's own message goes to the log.
        res.set_content(DefaultReason(500), kPlainText);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            tContext.note = std::string(" (error: ") + e.what() + ")";
        } catch (...) {
            tContext.note = " (unknown error)";
        }
    });
    // The log and metrics are captured by reference and must outlive the server.
    http.set_logger([&log, &metrics, listener = std::move(listener), routeOf = std::move(routeOf)](
                        const httplib::Request& req, const httplib::Response& res) {
        std::string elapsed = "-";
        double seconds = 0;
        // A response logged without passing the pre-routing hook has no start time: it shows "-"
        // and is recorded as 0 seconds.
        if (tContext.started) {
            std::chrono::duration<double> taken = std::chrono::steady_clock::now() - tContext.start;
            seconds = taken.count();
            elapsed = fmt::format("{:.2f}", seconds * 1000);
        }
        // Lines of the "game" listener carry no prefix; others begin with the listener's name.
        log.Write(fmt::format("{}{} {} {} {} ms{}", listener == "game" ? "" : listener + " ", req.method, req.path,
                              res.status, elapsed, tContext.note));
        metrics.Record(listener, routeOf(req.path), res.status, seconds);
        // Threads serve many requests, so a leftover note or start time would leak into the next
        // one.
        tContext = Context{};
    });
}

}  // namespace pm::rewardd
