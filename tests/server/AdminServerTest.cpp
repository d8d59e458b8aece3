// The review console over HTTP: sign-in, sessions, cross-site refusals, masking, decisions, CSV, health.
#include "server/AdminServer.h"
#include "server/ReviewCsv.h"
#include "server/SqliteReviewStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <sstream>
#include <thread>

namespace pm::rewardd {
namespace {

// Operator tokens must have 16 to 1024 characters, or parsing the fixture's token text would
// throw; this one has 22 and the next 23.
constexpr const char* kAliceToken = "alice-token-0123456789";
constexpr const char* kBobToken = "bob-token-9876543210xyz";

// A review as a game would submit it, with the same text as account and email. Its time lies 500
// seconds before the server's fixed clock, so a decision's time cannot be mistaken for it.
Review Waiting(const std::string& account, const std::string& currency = "PayPal") {
    Review review;
    review.time = 1'700'000'000;
    review.deviceId = "device-" + account;
    review.gameId = "Pathmerge";
    review.account = account;
    review.email = account;
    review.currency = currency;
    review.item = "pp_10";
    review.itemValue = 10;
    review.amount = 12.5;
    review.achievement = R"({"RDM_active_day":"3"})";
    return review;
}

// Runs the real server on a thread of its own and talks to it over loopback HTTP, while the tests
// read _store directly to see what a request changed. Each test gets a new fixture, and with it an
// empty database, a new port and no sessions.
class AdminServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        _store = std::make_unique<SqliteReviewStore>(_dir / "reviews.db");
        // The two functions stand in for the currency list and the clock. The fixed time lets a
        // test compare a decision's time exactly.
        _server = std::make_unique<AdminServer>(
            *_store, _access, _log, _metrics, [] { return std::vector<std::string>{"PayPal", "Amazon"}; },
            [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'500)); });
        // Port 0 asks the system for a free port, so parallel runs do not collide. Bind returns
        // the real one before the serving thread starts, and every client needs it.
        _port = _server->Bind("127.0.0.1", 0);
        _thread = std::thread([this] { _server->Serve(); });
    }
    void TearDown() override {
        // Serve has to return before join can, so the order matters: joining first would wait
        // forever.
        _server->Stop();
        _thread.join();
    }

    // A new client for each request: nothing carries over between them, and a session exists only
    // in the cookie a test passes along.
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", _port);
        return client;
    }
    // Matches the address the clients connect to, so an Origin built from it counts as the
    // console's own site.
    std::string Host() const { return "127.0.0.1:" + std::to_string(_port); }

    // Signs in and returns the cookie header to send.
    std::string SignIn(const std::string& token) {
        // The client does not follow redirects by default, which is why the 303 and its cookie can
        // be seen here.
        auto result = Client().Post("/login", {{"Origin", "http://" + Host()}}, httplib::Params{{"token", token}});
        EXPECT_TRUE(result);
        // ASSERT cannot be used in a function that returns a value, so the failed request is
        // recorded above and the null result is kept from being read here.
        if (!result) return {};
        EXPECT_EQ(result->status, 303);
        auto cookie = result->get_header_value("Set-Cookie");
        // Keeps only the name and value: "pm_session=ab; HttpOnly" becomes "pm_session=ab", the
        // form a browser sends back.
        return cookie.substr(0, cookie.find(';'));
    }

    httplib::Result Get(const std::string& path, const std::string& cookie) {
        return Client().Get(path.c_str(), {{"Cookie", cookie}});
    }

    httplib::Result Decide(int64_t id, const std::string& cookie, httplib::Params form,
                           httplib::Headers headers = {}) {
        headers.emplace("Cookie", cookie);
        // Posts look like the console's own unless a test brings its own Origin, which is then
        // left as it is.
        if (!headers.count("Origin")) headers.emplace("Origin", "http://" + Host());
        return Client().Post(("/reviews/" + std::to_string(id) + "/decide").c_str(), headers, form);
    }

    // The session's cross-site token as the pages carry it.
    std::string Csrf(const std::string& cookie) {
        auto page = Get("/reviews", cookie);
        std::smatch match;
        // The match holds iterators into this string, so the body is copied to a local that
        // outlives the search.
        std::string body = page ? page->body : "";
        EXPECT_TRUE(std::regex_search(body, match, std::regex(R"re(name="csrf" value="([0-9a-f]+)")re")));
        return match.size() > 1 ? match[1].str() : "";
    }

    // Members are destroyed in reverse order: the server goes before the store, metrics and log it
    // was built with, and the folder goes last, after the database in it is closed.
    pm::test::TempDir _dir;
    std::ostringstream _logText;
    RequestLog _log{_logText};
    Metrics _metrics;
    // One operator per line as name:token. The second argument is the name that error messages
    // give the source, as in "tokens:1:".
    OperatorAccess _access =
        OperatorAccess::Parse(std::string("alice:") + kAliceToken + "\nbob:" + kBobToken + "\n", "tokens");
    std::unique_ptr<SqliteReviewStore> _store;
    std::unique_ptr<AdminServer> _server;
    std::thread _thread;
    int _port = 0;
};

TEST_F(AdminServerTest, WithoutASessionPagesLeadToTheSignInAndPostsAreRefused) {
    auto id = _store->Submit(Waiting("jane.doe@example.com"), 10).id;
    // The cookie has the right name but a value the server never issued, so this covers an unknown
    // session and not just a missing one.
    for (const char* path : {"/reviews", "/reviews/1", "/totals", "/export.csv"}) {
        SCOPED_TRACE(path);
        auto result = Get(path, "pm_session=0123456789abcdef");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 303);
        EXPECT_EQ(result->get_header_value("Location"), "/login");
    }
    // A post without a session is answered with 401 instead of being led to the sign-in, and the
    // review must stay as it was.
    auto post = Decide(id, "", {{"decision", "approve"}});
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 401);
    EXPECT_EQ(_store->Find(id)->state, "waiting");
}

TEST_F(AdminServerTest, AWrongTokenGetsNoSessionAndTheRightOneAStrictHttpOnlyCookie) {
    // An empty token, a beginning of the real one, the real one plus a character, and one far
    // above the 1024 limit. The middle two would get through a comparison that stopped at the
    // shorter length.
    for (const auto& token : std::vector<std::string>{"", "alice-token", std::string(kAliceToken) + "x", std::string(5000, 'a')}) {
        auto result = Client().Post("/login", {{"Origin", "http://" + Host()}}, httplib::Params{{"token", token}});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 401) << token.substr(0, 30);
        EXPECT_FALSE(result->has_header("Set-Cookie"));
        EXPECT_NE(result->body.find("That token is not valid."), std::string::npos);
    }
    auto result = Client().Post("/login", {{"Origin", "http://" + Host()}}, httplib::Params{{"token", kBobToken}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 303);
    auto cookie = result->get_header_value("Set-Cookie");
    // Searching backward from position 0 can match only there, so this checks what the value
    // starts with.
    EXPECT_EQ(cookie.rfind("pm_session=", 0), 0u) << cookie;
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos);
    auto page = Get("/reviews", cookie.substr(0, cookie.find(';')));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Naming bob shows that the token was tied to its own operator, not merely accepted.
    EXPECT_NE(page->body.find("Sign out bob"), std::string::npos);

    // The refusals must be logged, but a valid token must not appear in the log.
    auto log = _logText.str();
    EXPECT_NE(log.find("sign-in refused"), std::string::npos);
    EXPECT_EQ(log.find(kBobToken), std::string::npos);
}

TEST_F(AdminServerTest, ForgedCrossSitePostsAreRefused) {
    auto id = _store->Submit(Waiting("jane.doe@example.com"), 10).id;
    auto cookie = SignIn(kAliceToken);
    auto csrf = Csrf(cookie);
    ASSERT_FALSE(csrf.empty());
    // Each case spoils one thing in a request that would otherwise pass, so a 403 can be put down
    // to that thing.
    struct Forgery {
        const char* name;
        httplib::Params form;
        httplib::Headers headers;
    };
    // The second token is made of hex digits like a real one, so it is refused for its value and
    // not its form. The last two carry the right token and fail on a header alone; the fourth
    // still gets the console's own Origin from Decide.
    const Forgery forgeries[] = {
        {"no token", {{"decision", "approve"}}, {}},
        {"another token", {{"decision", "approve"}, {"csrf", std::string(64, 'a')}}, {}},
        {"from another site", {{"decision", "approve"}, {"csrf", csrf}}, {{"Origin", "http://evil.example"}}},
        {"browser says cross-site", {{"decision", "approve"}, {"csrf", csrf}}, {{"Sec-Fetch-Site", "cross-site"}}},
    };
    for (const auto& forgery : forgeries) {
        SCOPED_TRACE(forgery.name);
        auto result = Decide(id, cookie, forgery.form, forgery.headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 403);
    }
    // Signing in is guarded too: a valid token posted from another site gets no session.
    auto login = Client().Post("/login", {{"Origin", "http://evil.example"}}, httplib::Params{{"token", kAliceToken}});
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 403);
    EXPECT_EQ(_store->Find(id)->state, "waiting");

    // The same session and review now succeed with the right token and Origin, which proves that
    // the refusals had no other cause.
    auto genuine = Decide(id, cookie, {{"decision", "approve"}, {"csrf", csrf}});
    ASSERT_TRUE(genuine);
    EXPECT_EQ(genuine->status, 303);
    EXPECT_EQ(genuine->get_header_value("Location"), "/reviews/" + std::to_string(id) + "?done=approve");
    EXPECT_EQ(_store->Find(id)->state, "approved");
    auto history = _store->History(id);
    // The approval is the second of two entries, so the four refused decisions left none.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].operatorName, "alice");
    EXPECT_EQ(history[1].time, 1'700'000'500);
}

TEST_F(AdminServerTest, TheQueueMasksAccountsUntilOneReviewIsOpened) {
    auto id = _store->Submit(Waiting("jane.doe@example.com"), 10).id;
    // This account holds markup, to check that player text never reaches the page as a tag. Its
    // other currency also gives the filter below something to leave out.
    _store->Submit(Waiting("<script>@example.com", "Amazon"), 10);
    auto cookie = SignIn(kAliceToken);
    auto queue = Get("/reviews", cookie);
    ASSERT_TRUE(queue);
    EXPECT_NE(queue->body.find("j***@example.com"), std::string::npos);
    EXPECT_EQ(queue->body.find("jane.doe"), std::string::npos);
    EXPECT_EQ(queue->body.find("<script>"), std::string::npos);
    EXPECT_NE(queue->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);

    auto filtered = Get("/reviews?state=waiting&currency=Amazon", cookie);
    ASSERT_TRUE(filtered);
    // Both reviews are waiting, but only one is in Amazon, so the count proves that the currency
    // filter was applied.
    EXPECT_NE(filtered->body.find("1 review,"), std::string::npos);
    // An unknown state is an error, not a filter that quietly matches nothing.
    EXPECT_EQ(Get("/reviews?state=lost", cookie)->status, 400);

    auto one = Get("/reviews/" + std::to_string(id), cookie);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->status, 200);
    EXPECT_NE(one->body.find("jane.doe@example.com"), std::string::npos);
    EXPECT_NE(one->body.find("RDM_active_day"), std::string::npos);
    EXPECT_EQ(Get("/reviews/999", cookie)->status, 404);
}

TEST_F(AdminServerTest, ARejectionNeedsAReasonAndALateDecisionSaysWhy) {
    auto id = _store->Submit(Waiting("jane.doe@example.com"), 10).id;
    // Two operators are signed in at once, each posting with the token from their own pages.
    auto alice = SignIn(kAliceToken);
    auto bob = SignIn(kBobToken);
    auto noReason = Decide(id, alice, {{"decision", "reject"}, {"csrf", Csrf(alice)}});
    ASSERT_TRUE(noReason);
    EXPECT_EQ(noReason->status, 409);
    EXPECT_NE(noReason->body.find("a rejection needs a reason"), std::string::npos);

    // Succeeds on the same review, so the refused attempt without a reason left it waiting.
    EXPECT_EQ(Decide(id, alice, {{"decision", "reject"}, {"reason", "shared account"}, {"csrf", Csrf(alice)}})->status, 303);
    // Bob decides after alice has: the first decision stands, and the answer names the state the
    // review is in.
    auto late = Decide(id, bob, {{"decision", "approve"}, {"csrf", Csrf(bob)}});
    ASSERT_TRUE(late);
    EXPECT_EQ(late->status, 409);
    EXPECT_NE(late->body.find("is rejected, not waiting"), std::string::npos);
    auto page = Get("/reviews/" + std::to_string(id), bob);
    EXPECT_NE(page->body.find("shared account"), std::string::npos);
}

TEST_F(AdminServerTest, TheExportFollowsTheFilterAndDefusesFormulas) {
    // The account begins with '=' and contains quotes, so it needs both the guard against formulas
    // and CSV quoting.
    _store->Submit(Waiting("=HYPERLINK(\"x\")@example.com"), 10);
    _store->Submit(Waiting("amazon@example.com", "Amazon"), 10);
    auto cookie = SignIn(kAliceToken);
    auto csv = Get("/export.csv?currency=PayPal", cookie);
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->status, 200);
    EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_EQ(csv->body.rfind("id,received_utc,state,", 0), 0u);
    // The cell gets an apostrophe in front, its inner quotes are doubled, and the whole is wrapped
    // in quotes. The commas on both sides pin down the complete cell.
    EXPECT_NE(csv->body.find(",\"'=HYPERLINK(\"\"x\"\")@example.com\","), std::string::npos) << csv->body;
    EXPECT_EQ(csv->body.find("amazon@example.com"), std::string::npos);
    EXPECT_EQ(ReviewCsv::Cell("plain"), "plain");
    EXPECT_EQ(ReviewCsv::Cell("a,b"), "\"a,b\"");
    // The apostrophe alone does not call for quotes; a comma, as in the case above, does.
    EXPECT_EQ(ReviewCsv::Cell("+1"), "'+1");
}

TEST_F(AdminServerTest, HealthAndMetricsNeedNoSession) {
    auto cookie = SignIn(kAliceToken);
    // The counters below must read exactly 1, so this test makes one sign-in and one request for
    // the queue. A call to Csrf would fetch the queue again and raise the count.
    Get("/reviews", cookie);
    auto health = Client().Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok\n");
    // A worker counts a request just after answering it, so the count may lag the answer a moment.
    const std::string reviews = R"(pathmerge_rewardd_requests_total{listener="admin",route="/reviews",status="200"} 1)";
    std::string metrics;
    // Asks up to 200 times with 10 ms between, about two seconds, and stops as soon as the line
    // appears.
    for (int i = 0; i < 200 && metrics.find(reviews) == std::string::npos; ++i) {
        auto result = Client().Get("/metrics");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        metrics = result->body;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(metrics.find("# TYPE pathmerge_rewardd_requests_total counter"), std::string::npos);
    EXPECT_NE(metrics.find(reviews), std::string::npos) << metrics;
    EXPECT_NE(metrics.find(R"(pathmerge_rewardd_request_seconds_count{listener="admin",route="/login"} 1)"),
              std::string::npos);

    // Damages the database behind the running server's back. The 503 then shows that the health
    // check looks at the database and does not just answer.
    SqliteDatabase(_dir / "reviews.db", false).Execute("DROP TABLE schema_version");
    auto sick = Client().Get("/healthz");
    ASSERT_TRUE(sick);
    EXPECT_EQ(sick->status, 503);
}

TEST(OperatorAccessTest, TokenFilesAreCheckedLineByLine) {
    const std::pair<const char*, const char*> broken[] = {
        {"", "holds no operator token"},
        {"# only a comment\n", "holds no operator token"},
        {"alice:short\n", "tokens:1: a token is 16 to 1024"},
        {"\nal ice:0123456789abcdef\n", "tokens:2: an operator name"},
        {"a:0123456789abcdef\na:fedcba9876543210\n", "tokens:2: operator \"a\" appears twice"},
    };
    for (const auto& [text, error] : broken) {
        try {
            OperatorAccess::Parse(text, "tokens");
            // Records the failure without leaving the loop, so the remaining texts are still
            // tried. An exception of another type is not caught here and fails the test.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const OperatorAccessError& e) {
            EXPECT_NE(std::string(e.what()).find(error), std::string::npos) << e.what();
        }
    }
    // A line without a name gets the name "operator", and the carriage return of a Windows line
    // ending is not part of the token. With 16 characters this is the shortest token allowed; one
    // character less finds no operator.
    auto access = OperatorAccess::Parse("0123456789abcdef\r\n", "tokens");
    EXPECT_EQ(access.Check("0123456789abcdef"), "operator");
    EXPECT_EQ(access.Check("0123456789abcde"), std::nullopt);
}

}  // namespace
}  // namespace pm::rewardd
