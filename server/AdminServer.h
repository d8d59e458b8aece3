/*
 * Ties the operators' console together: it borrows the review store, the access object and the
 * metrics, and owns the GuardedHttpServer that carries the connections. Bind comes before Serve,
 * because the guarded server listens on a socket that is already bound. SignedIn may yield
 * nothing, so its result has to be tested before it is used as the identity that ShowReview takes.
 */
#pragma once
// The operators' listener: the review console (sign-in, queue, one review, decisions, totals, CSV),
// /healthz and /metrics. Plain server-rendered HTML; every state change needs the session's token.
#include "server/GuardedHttpServer.h"
#include "server/Metrics.h"
#include "server/OperatorAccess.h"
#include "server/RequestLog.h"
#include "server/ReviewStore.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pm::rewardd {

class AdminServer {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Currencies = std::function<std::vector<std::string>()>;
    static constexpr const char* kCookie = "pm_session";

    // Everything given must outlive the server; currencies lists the configured ones for the filter.
    AdminServer(ReviewStore& store, OperatorAccess& access, RequestLog& log, Metrics& metrics, Currencies currencies,
                Clock clock = std::chrono::system_clock::now, HttpLimits limits = AdminLimits());
    ~AdminServer();
    AdminServer(const AdminServer&) = delete;
    AdminServer& operator=(const AdminServer&) = delete;

    int Bind(const std::string& host, int port);
    void Serve();
    void Stop();

    static HttpLimits AdminLimits();

private:
    // Declaring the type is enough here, since an optional of it as a return type needs the full
    // definition only where the function is defined or called.
    struct Signed;

    std::optional<Signed> SignedIn(const httplib::Request& request, httplib::Response& response);
    bool SameOrigin(const httplib::Request& request, httplib::Response& response);

    void OnLoginPage(const httplib::Request& request, httplib::Response& response);
    void OnLogin(const httplib::Request& request, httplib::Response& response);
    void OnLogout(const httplib::Request& request, httplib::Response& response);
    void OnQueue(const httplib::Request& request, httplib::Response& response);
    void OnReview(const httplib::Request& request, httplib::Response& response);
    void OnDecide(const httplib::Request& request, httplib::Response& response);
    void OnTotals(const httplib::Request& request, httplib::Response& response);
    void OnExport(const httplib::Request& request, httplib::Response& response);
    void OnHealth(const httplib::Request& request, httplib::Response& response);
    void OnMetrics(const httplib::Request& request, httplib::Response& response);

    void ShowReview(const Signed& who, int64_t id, const std::string& message, bool failed, httplib::Response& response);

    // Borrowed, not owned: the references cannot be reseated and dangle if the caller destroys
    // these objects first.
    ReviewStore& _store;
    OperatorAccess& _access;
    Metrics& _metrics;
    Currencies _currencies;
    Clock _clock;
    // Declared last so that it is destroyed first, while the clock, the currencies callback and
    // the references are still there.
    std::unique_ptr<GuardedHttpServer> _http;
};

}  // namespace pm::rewardd
