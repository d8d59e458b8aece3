/*
 * Serves the operators' console for reviewing cash-outs over HTTP. The constructor sets limits and
 * headers and maps each route to a handler. Handlers for reviews, totals, export and logout first
 * call SignedIn, which either returns the session or has already written the answer, so they just
 * return when it is empty. Decisions go through ReviewDecision to the store, and success ends in a
 * redirect back to the review. RequestTrace collects the notes that handlers leave for the log.
 */
#include "server/AdminServer.h"

#include "server/ConsolePages.h"
#include "server/RequestTrace.h"
#include "server/ReviewCsv.h"
#include "server/ReviewDecision.h"

#include <httplib.h>
#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <regex>
#include <set>

namespace pm::rewardd {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr size_t kPageSize = 50;
constexpr size_t kMaxCurrency = 64;

// Takes an id of any length, while the routes below stop at 18 digits; a longer one still gets the
// review label here.
const std::regex kReviewPath(R"(^/reviews/\d+(/decide)?$)");

// Folds request paths into a fixed set of labels for the trace, so ids and mistyped addresses
// cannot create new ones. For example, /reviews/42/decide becomes /reviews/:id/decide, and /foo
// becomes other.
std::string AdminRoute(const std::string& path) {
    static const std::set<std::string> routes = {"/",       "/login",      "/logout",  "/style.css", "/reviews",
                                                 "/totals", "/export.csv", "/healthz", "/metrics"};
    if (routes.count(path)) return path;
    if (std::regex_match(path, kReviewPath)) return path.ends_with("/decide") ? "/reviews/:id/decide" : "/reviews/:id";
    return "other";
}

void Redirect(httplib::Response& response, const std::string& to) {
    // 303 makes the browser fetch the target with GET, so reloading the page after a form does not
    // post it again.
    response.status = 303;
    response.set_header("Location", to);
}

// A refusal in plain text; the note keeps its reason in the log, as the body may go out compressed.
void Refuse(httplib::Response& response, int status, const std::string& reason) {
    response.status = status;
    response.set_content(reason, "text/plain");
    RequestTrace::Note(" (" + reason + ")");
}

void Html(httplib::Response& response, int status, const std::string& page) {
    response.status = status;
    response.set_content(page, kHtml);
}

// Walks the parts between semicolons and returns the first match, or an empty string. In "a=1;
// b=2" the second part is " b=2"; its leading space is dropped before the name is compared.
std::string CookieValue(const httplib::Request& request, const std::string& name) {
    auto header = request.get_header_value("Cookie");
    size_t at = 0;
    while (at < header.size()) {
        auto end = header.find(';', at);
        if (end == std::string::npos) end = header.size();
        auto part = header.substr(at, end - at);
        part.erase(0, part.find_first_not_of(' '));
        // Including the equals sign stops a longer cookie name that merely begins the same way
        // from matching.
        if (part.starts_with(name + "=")) return part.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

// Rejects empty text, signs and spaces, so what passes can go straight to a number parser as long
// as maxLength suits the type.
bool IsDigits(const std::string& text, size_t maxLength) {
    return !text.empty() && text.size() <= maxLength && text.find_first_not_of("0123456789") == std::string::npos;
}

// The queue's filter from the query string, or nothing when a value is out of its range.
std::optional<ReviewQuery> QueryOf(const httplib::Request& request) {
    ReviewQuery query;
    query.state = request.get_param_value("state");
    query.currency = request.get_param_value("currency");
    query.limit = kPageSize;
    // The empty entry admits a request that has no state parameter.
    static const std::set<std::string> states = {"", "waiting", "approved", "paid", "rejected"};
    if (!states.count(query.state) || query.currency.size() > kMaxCurrency) return std::nullopt;
    auto offset = request.get_param_value("offset");
    if (!offset.empty()) {
        // Twelve digits fit easily in 64 bits, so the stoll below cannot throw.
        if (!IsDigits(offset, 12)) return std::nullopt;
        query.offset = std::stoll(offset);
    }
    return query;
}

// Maps the done parameter to fixed wording; an unknown value gives no message, so text from the
// address is not echoed on the page.
const char* DoneText(const std::string& decision) {
    if (decision == "approve") return "Approved.";
    if (decision == "reject") return "Rejected.";
    if (decision == "paid") return "Marked paid.";
    return "";
}

}  // namespace

// What SignedIn hands to a handler. It holds copies of the id and the session, so it stays usable
// after the session is closed, as in OnLogout.
struct AdminServer::Signed {
    std::string sessionId;
    Session session;
    PageFrame Frame() const { return {session.operatorName, session.csrfToken}; }
};

HttpLimits AdminServer::AdminLimits() {
    HttpLimits limits;
    // Covers the whole request and is twice the 16 KiB payload limit set in the constructor, which
    // leaves room for the headers.
    limits.maxRequestBytes = 32 * 1024;
    limits.workers = 8;
    return limits;
}

// The store, the access object and the metrics are kept by reference and must outlive the server.
AdminServer::AdminServer(ReviewStore& store, OperatorAccess& access, RequestLog& log, Metrics& metrics,
                         Currencies currencies, Clock clock, HttpLimits limits)
    : _store(store),
      _access(access),
      _metrics(metrics),
      _currencies(std::move(currencies)),
      _clock(std::move(clock)),
      _http(std::make_unique<GuardedHttpServer>(limits)) {
    auto& http = *_http;
    http.set_payload_max_length(16 * 1024);
    // An idle connection is dropped after a second, so it does not hold one of the few workers for
    // long.
    http.set_keep_alive_timeout(1);
    // Sent with each response. The content policy allows styles from this server only and no
    // scripts, so inline styles or a script added to a page would be blocked by the browser.
    http.set_default_headers({
        {"Content-Security-Policy", "default-src 'none'; style-src 'self'; form-action 'self'; frame-ancestors 'none'"},
        {"X-Frame-Options", "DENY"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "same-origin"},
        {"Cache-Control", "no-store"},
    });
    // Adapts a member function to the callable that httplib expects. It captures this, so the
    // handlers are valid only while this object lives.
    auto bind = [this](void (AdminServer::*handler)(const httplib::Request&, httplib::Response&)) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); };
    };
    http.Get("/", [](const httplib::Request&, httplib::Response& res) { Redirect(res, "/reviews"); });
    http.Get("/style.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ConsolePages::Stylesheet(), "text/css; charset=utf-8");
    });
    http.Get("/login", bind(&AdminServer::OnLoginPage));
    http.Post("/login", bind(&AdminServer::OnLogin));
    http.Post("/logout", bind(&AdminServer::OnLogout));
    http.Get("/reviews", bind(&AdminServer::OnQueue));
    // Eighteen digits stay below the 64-bit maximum of about 9.2e18, so the handlers can call
    // stoll on the match without a range check.
    http.Get(R"(/reviews/(\d{1,18}))", bind(&AdminServer::OnReview));
    http.Post(R"(/reviews/(\d{1,18})/decide)", bind(&AdminServer::OnDecide));
    http.Get("/totals", bind(&AdminServer::OnTotals));
    http.Get("/export.csv", bind(&AdminServer::OnExport));
    http.Get("/healthz", bind(&AdminServer::OnHealth));
    http.Get("/metrics", bind(&AdminServer::OnMetrics));
    RequestTrace::Install(http, log, metrics, "admin", AdminRoute);
}

AdminServer::~AdminServer() = default;

int AdminServer::Bind(const std::string& host, int port) { return _http->Bind(host, port); }
void AdminServer::Serve() { _http->Serve(); }
void AdminServer::Stop() { _http->Stop(); }

bool AdminServer::SameOrigin(const httplib::Request& request, httplib::Response& response) {
    // Browsers name the page a form came from; a page of another site may post here but not forge these.
    auto site = request.get_header_value("Sec-Fetch-Site");
    auto origin = request.get_header_value("Origin");
    bool foreign = site == "cross-site" || site == "same-site" ||
                   (!origin.empty() && origin != "http://" + request.get_header_value("Host"));
    if (!foreign) return true;
    RequestTrace::Note(" cross-site: Origin \"" + origin + "\", Sec-Fetch-Site \"" + site + "\"");
    Refuse(response, 403, "cross-site request refused");
    return false;
}

// Finds the session behind the cookie and, for a POST, also checks the form's origin and token. An
// empty result means the response is complete and the caller must not write to it.
std::optional<AdminServer::Signed> AdminServer::SignedIn(const httplib::Request& request, httplib::Response& response) {
    auto id = CookieValue(request, kCookie);
    auto session = id.empty() ? std::nullopt : _access.Find(id);
    if (!session) {
        // A page view can be sent to the sign-in form; a POST gets a plain 401, as a redirect
        // would lose what it carried.
        if (request.method == "GET") {
            Redirect(response, "/login");
        } else {
            Refuse(response, 401, "sign in first");
        }
        return std::nullopt;
    }
    if (request.method == "POST") {
        if (!SameOrigin(request, response)) return std::nullopt;
        // The token in the form must match the one kept with the session, so a form drawn under an
        // earlier session is refused.
        if (!OperatorAccess::SameText(request.get_param_value("csrf"), session->csrfToken)) {
            Refuse(response, 403, "the form is stale or came from another site");
            return std::nullopt;
        }
    }
    RequestTrace::Note(" by " + session->operatorName);
    return Signed{id, *session};
}

void AdminServer::OnLoginPage(const httplib::Request&, httplib::Response& response) {
    Html(response, 200, ConsolePages::Login(""));
}

void AdminServer::OnLogin(const httplib::Request& request, httplib::Response& response) {
    // There is no session yet and so no form token to compare; the origin check stands alone here.
    if (!SameOrigin(request, response)) return;
    auto name = _access.Check(request.get_param_value("token"));
    if (!name) {
        RequestTrace::Note(" sign-in refused from " + request.remote_addr);
        return Html(response, 401, ConsolePages::Login("That token is not valid."));
    }
    auto id = _access.Open(*name);
    // Max-Age follows the server's session length, so the browser drops the cookie at about the
    // time the session ends; a length of eight hours would give 28800. HttpOnly hides it from page
    // scripts.
    response.set_header("Set-Cookie", fmt::format("{}={}; HttpOnly; SameSite=Strict; Path=/; Max-Age={}", kCookie, id,
                                                  std::chrono::seconds(OperatorAccess::kSessionLength).count()));
    RequestTrace::Note(" signed in: " + *name);
    Redirect(response, "/reviews");
}

void AdminServer::OnLogout(const httplib::Request& request, httplib::Response& response) {
    auto who = SignedIn(request, response);
    if (!who) return;
    // Ends the session on the server first, so the id is dead even if the browser keeps its
    // cookie.
    _access.Close(who->sessionId);
    // An age of zero deletes the cookie; the name and path must equal those set at sign-in for the
    // browser to match it.
    response.set_header("Set-Cookie", fmt::format("{}=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0", kCookie));
    Redirect(response, "/login");
}

void AdminServer::OnQueue(const httplib::Request& request, httplib::Response& response) {
    auto who = SignedIn(request, response);
    if (!who) return;
    auto query = QueryOf(request);
    if (!query) return Html(response, 400, ConsolePages::Message(who->Frame(), "Bad filter", "That filter is not valid."));
    QueueView view{*query, _store.List(*query), _currencies()};
    Html(response, 200, ConsolePages::Queue(who->Frame(), view));
}

// Shared by the plain view and by a refused decision. It reads the review afresh, so after a
// refusal the operator sees its present state along with the reason, under status 409.
void AdminServer::ShowReview(const Signed& who, int64_t id, const std::string& message, bool failed,
                             httplib::Response& response) {
    auto review = _store.Find(id);
    if (!review) {
        return Html(response, 404, ConsolePages::Message(who.Frame(), "Not found", fmt::format("There is no review {}.", id)));
    }
    Html(response, failed ? 409 : 200, ConsolePages::Review(who.Frame(), *review, _store.History(id), message, failed));
}

void AdminServer::OnReview(const httplib::Request& request, httplib::Response& response) {
    auto who = SignedIn(request, response);
    if (!who) return;
    // The done parameter is set by the redirect at the end of OnDecide and turns into the
    // confirmation line.
    ShowReview(*who, std::stoll(request.matches[1]), DoneText(request.get_param_value("done")), false, response);
}

void AdminServer::OnDecide(const httplib::Request& request, httplib::Response& response) {
    auto who = SignedIn(request, response);
    if (!who) return;
    auto id = std::stoll(request.matches[1]);
    auto name = request.get_param_value("decision");
    auto decision = ReviewDecision::Parse(name);
    // Unknown names stop here, so the store is not touched and the name put in the redirect below
    // is one that Parse accepts.
    if (!decision) {
        return Html(response, 400, ConsolePages::Message(who->Frame(), "Bad request", "That decision is not known."));
    }
    // Whole seconds since the clock's epoch, taken from the injected clock so that the time can be
    // controlled from outside.
    auto now = std::chrono::duration_cast<std::chrono::seconds>(_clock().time_since_epoch()).count();
    auto outcome = ReviewDecision::Apply(_store, id, *decision, who->session.operatorName,
                                         request.get_param_value("reason"), now);
    if (!outcome.done) {
        RequestTrace::Note(fmt::format(" refused {} of review {}: {}", name, id, outcome.refusal));
        // No redirect on this path: the refusal text is passed straight to the page and would be
        // lost in a new request.
        return ShowReview(*who, id, outcome.refusal, true, response);
    }
    RequestTrace::Note(fmt::format(": review {} {}", id, ReviewDecision::TransitionOf(*decision).to));
    Redirect(response, fmt::format("/reviews/{}?done={}", id, name));
}

void AdminServer::OnTotals(const httplib::Request& request, httplib::Response& response) {
    auto who = SignedIn(request, response);
    if (!who) return;
    Html(response, 200, ConsolePages::Totals(who->Frame(), _store.Totals()));
}

void AdminServer::OnExport(const httplib::Request& request, httplib::Response& response) {
    auto who = SignedIn(request, response);
    if (!who) return;
    auto query = QueryOf(request);
    if (!query) return Html(response, 400, ConsolePages::Message(who->Frame(), "Bad filter", "That filter is not valid."));
    // The export keeps the filter but not the paging: with state=paid and offset=100 it still
    // starts at the first paid review, and it holds at most kMaxRows.
    query->offset = 0;
    query->limit = ReviewStore::kMaxRows;
    response.set_header("Content-Disposition", "attachment; filename=\"reviews.csv\"");
    response.set_content(ReviewCsv::Write(_store.List(*query).reviews), "text/csv; charset=utf-8");
}

// Asks for no session, so a monitor can call it. A store that throws is answered with 503 instead
// of the exception leaving the handler.
void AdminServer::OnHealth(const httplib::Request&, httplib::Response& response) {
    try {
        _store.Ping();
        response.set_content("ok\n", "text/plain");
    } catch (const std::exception& e) {
        Refuse(response, 503, std::string("store unreachable: ") + e.what());
    }
}

void AdminServer::OnMetrics(const httplib::Request&, httplib::Response& response) {
    response.set_content(_metrics.Text(), "text/plain; version=0.0.4; charset=utf-8");
}

}  // namespace pm::rewardd
