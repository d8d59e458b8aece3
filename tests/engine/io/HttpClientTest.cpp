/*
 * Drives the HTTP client against a local server whose routes greet, echo, fail, stall or send
 * bodies of a chosen size. A request is started by Get or Post and moves on only while the test
 * calls Poll or WaitForReplies, so most tests start one, poll until it is done and then read its
 * error, code and body. The awaitable forms resume their coroutine from the same polling. Other
 * tests cover a library that can't be loaded, replies over the size cap, and closing or cancelling
 * with requests still running.
 */
#include "engine/io/HttpClient.h"

#include "engine/core/Log.h"
#include "tests/support/LocalHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pm {
namespace {

using namespace std::chrono_literals;

// Polls as the frame loop does until `done` holds; gives up after a generous wall-clock bound.
template <class Done>
void PollUntil(HttpClient& client, Done done) {
    // The steady clock isn't moved by changes to the system time, so the bound holds.
    auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        client.Poll();
        std::this_thread::sleep_for(1ms);
    }
    // A fatal failure returns only from this helper. The calling test goes on, so its own checks
    // must cope with an unfinished request.
    ASSERT_TRUE(done()) << "request never finished";
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& routes = server.Routes();
        routes.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("hello " + req.get_header_value("X-Player"), "text/plain");
        });
        routes.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Joins header and body with a bar so that one comparison covers both.
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        routes.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server broke", "text/plain");
        });
        // Answers only when the test ends, long after any client time-out.
        routes.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the reply until TearDown sets _stopping, or for 10 seconds at most. The
            // predicate is tested before waiting, so a stop that came first isn't missed.
            std::unique_lock lock(_mutex);
            _wake.wait_for(lock, 10s, [this] { return _stopping; });
            res.set_content("late", "text/plain");
        });
        // Bodies of a given size, announced or chunked.
        routes.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
        });
        routes.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            size_t total = std::stoul(req.matches[1]);
            // The counter lives in the mutable lambda and carries over from call to call. For
            // 100000 bytes the calls send 65536, then 34464, and the third one ends the reply.
            res.set_chunked_content_provider("text/plain", [total, sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                if (sent >= total) {
                    sink.done();
                    return true;
                }
                std::string chunk(std::min<size_t>(65536, total - sent), 'x');
                sent += chunk.size();
                // A false result, as when the client has dropped the connection, ends the provider
                // early, so an oversized reply isn't produced to its end.
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server.Start();
    }
    // The flag is set and the waiters are woken before Stop, so a handler still inside /slow can
    // return instead of sitting out its 10 seconds.
    void TearDown() override {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        server.Stop();
    }
    std::string Url(const std::string& path) const { return server.BaseUrl() + path; }
    // Points at a local port with no listener, so the connection is refused at once instead of
    // timing out.
    static std::string RefusedUrl() { return "http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/hello"; }

    test::LocalHttpServer server;
    HttpClient client;

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
};

TEST_F(HttpClientTest, GetReturnsBodyAndCodeAndSendsHeaders) {
    auto request = client.Get(Url("/hello"), {{"X-Player", "ann"}});
    EXPECT_FALSE(request->IsDone());
    PollUntil(client, [&] { return request->IsDone(); });
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Body(), "hello ann");
    EXPECT_TRUE(request->Response().Succeeded());
    EXPECT_EQ(client.PendingCount(), 0u);
}

TEST_F(HttpClientTest, PostSendsBodyAndHeaders) {
    std::string body = "{\"data\":\"r4vcg0d4ZdP4Uqni1ilDgg==\"}";
    // A zero byte inside the body shows that its length is passed on and that it isn't treated as
    // a C string.
    body.push_back('\0');
    body += "after nul";
    auto request = client.Post(Url("/echo"), body, {{"Content-Type", "application/json"}});
    PollUntil(client, [&] { return request->IsDone(); });
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Body(), "application/json|" + body);
}

TEST_F(HttpClientTest, EachKindOfFailureGivesAnErrorText) {
    struct Case {
        const char* name;
        std::string url;
        std::chrono::milliseconds timeout;
        long code;
        std::string body;
    };
    // The code stays 0 when no HTTP reply arrived. Error statuses keep their code and body beside
    // the error text. The file address must be refused, although libcurl itself can read such
    // addresses.
    const Case cases[] = {
        {"refused", RefusedUrl(), 5000ms, 0, ""},
        {"time-out", Url("/slow"), 200ms, 0, ""},
        {"status 500", Url("/fail"), 5000ms, 500, "server broke"},
        {"not found", Url("/nothing"), 5000ms, 404, ""},
        {"bad scheme", "file:///etc/hostname", 5000ms, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = client.Get(c.url, {}, c.timeout);
        PollUntil(client, [&] { return request->IsDone(); });
        EXPECT_NE(request->Error(), "");
        EXPECT_FALSE(request->Response().Succeeded());
        EXPECT_EQ(request->ResponseCode(), c.code);
        EXPECT_EQ(request->Body(), c.body);
    }
}

TEST_F(HttpClientTest, WithoutLibcurlEveryRequestFailsAtOnceAndSaysWhy) {
    struct Case {
        const char* file;
        const char* reason;
    };
    // A file that is not there, and a library that is not libcurl.
    for (Case c : {Case{"/nonexistent/libcurl.so.4", "No such file"}, Case{"libz.so.1", "it has no curl_global_init"}}) {
        SCOPED_TRACE(c.file);
        Log::Capture log;
        CurlLibrary missing(c.file);
        HttpClient first(missing), second(missing);
        std::vector<HttpResponse> awaited;
        // The address is taken by value so that the coroutine frame owns it. The output vector is
        // only referenced and must outlive the task.
        auto await = [](HttpClient& http, std::string url, std::vector<HttpResponse>& out) -> Task<void> {
            out.push_back(co_await http.PostAsync(url, "x"));
        };
        const std::vector<std::shared_ptr<HttpRequest>> requests{first.Get(Url("/hello")), first.Post(Url("/echo"), "x"),
                                                                 second.Get(Url("/hello"))};
        // With no library the awaited request is complete from the start, so the coroutine runs to
        // its end without a single Poll.
        Task<void> waiting = await(second, Url("/echo"), awaited);
        for (const auto& request : requests) {
            EXPECT_TRUE(request->IsDone());
            EXPECT_FALSE(request->Response().Succeeded());
            EXPECT_THAT(request->Error(), ::testing::HasSubstr(std::string("cannot load ") + c.file));
            EXPECT_THAT(request->Error(), ::testing::HasSubstr(c.reason));
            EXPECT_THAT(request->Error(), ::testing::HasSubstr("web requests are unavailable"));
        }
        ASSERT_TRUE(waiting.IsDone());
        ASSERT_EQ(awaited.size(), 1u);
        // The awaited form carries the same error text as the plain requests, even from another
        // client on the same library.
        EXPECT_EQ(awaited[0].error, requests[0]->Error());
        EXPECT_EQ(first.PendingCount() + second.PendingCount(), 0u);
        // Polling and waiting must still be harmless when there is no library and nothing pending.
        first.Poll();
        first.WaitForReplies(100ms);
        EXPECT_TRUE(log.ContainsError(std::string("cannot load ") + c.file));
    }
}

TEST_F(HttpClientTest, ALibraryLoadedInTheBackgroundServesTheFirstRequest) {
    CurlLibrary curl("libcurl.so.4");
    HttpClient http(curl);
    http.LoadInBackground();
    // Issued right after the background load was started, perhaps before it has ended. The request
    // must go through either way.
    auto request = http.Get(Url("/hello"), {{"X-Player", "cy"}});
    PollUntil(http, [&] { return request->IsDone(); });
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Body(), "hello cy");
}

TEST_F(HttpClientTest, TheAwaitableFormCompletesFromPoll) {
    std::vector<HttpResponse> results;
    // The lambda captures nothing and takes all it needs as parameters, because captures would
    // belong to the lambda object and not to the coroutine frame.
    auto play = [](HttpClient& http, std::string ok, std::string refused,
                   std::vector<HttpResponse>& out) -> Task<void> {
        HttpHeaders headers = {{"X-Player", "bob"}};
        out.push_back(co_await http.GetAsync(ok, headers));
        out.push_back(co_await http.PostAsync(refused, "x"));
    };
    Task<void> task = play(client, Url("/hello"), RefusedUrl(), results);
    // The task is held at its first co_await, since a reply is delivered only from Poll.
    EXPECT_FALSE(task.IsDone());
    PollUntil(client, [&] { return task.IsDone(); });
    // Rethrows anything that escaped the coroutine, so an exception isn't mistaken for a normal
    // end.
    task.Get();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Succeeded());
    EXPECT_EQ(results[0].body, "hello bob");
    EXPECT_TRUE(results[1].done);
    // A refused connection comes back as a response with an error text; co_await doesn't throw for
    // it.
    EXPECT_NE(results[1].error, "");
}

TEST_F(HttpClientTest, ClosingTheClientEndsRequestsAndCancelsTheirAwaiters) {
    // Held by pointer so that the test can destroy the client while its request is still running.
    auto polled = std::make_unique<HttpClient>();
    auto request = polled->Get(Url("/slow"));
    bool resumed = false;
    auto wait = [](std::shared_ptr<HttpRequest> r, bool& flag) -> Task<void> {
        co_await r->Completion();
        flag = true;
    };
    Task<void> task = wait(request, resumed);
    polled->Poll();
    polled.reset();
    // The shared request outlives its client and must be left finished, with an error, for whoever
    // still holds it.
    EXPECT_TRUE(request->IsDone());
    EXPECT_NE(request->Error(), "");
    ASSERT_TRUE(task.IsDone());
    // The co_await ended in TaskCancelled instead of resuming normally, so the line that sets the
    // flag was never reached.
    EXPECT_FALSE(resumed);
    EXPECT_THROW(task.Get(), TaskCancelled);
}

TEST_F(HttpClientTest, RepliesOverTheCapEndWithAnErrorAndAreNotKept) {
    const size_t cap = HttpClient::kMaxReplyBytes;
    struct Case {
        std::string path;
        bool fits;
    };
    // A body of exactly the cap is accepted and one byte more is refused. The /bytes replies
    // announce their length, whereas chunked ones don't, so there the client has to count what
    // arrives.
    const Case cases[] = {
        {"/bytes/" + std::to_string(cap), true},
        {"/bytes/" + std::to_string(cap + 1), false},
        {"/chunked/" + std::to_string(cap), true},
        {"/chunked/" + std::to_string(cap + 1), false},
        {"/chunked/" + std::to_string(50 * cap), false},
    };
    for (const auto& c : cases) {
        auto request = client.Get(Url(c.path));
        PollUntil(client, [&] { return request->IsDone(); });
        if (c.fits) {
            EXPECT_TRUE(request->Response().Succeeded()) << c.path << ": " << request->Error();
            EXPECT_EQ(request->Body().size(), cap) << c.path;
        } else {
            EXPECT_NE(request->Error().find("larger than"), std::string::npos) << c.path << ": " << request->Error();
            // The part received before the cap was passed is dropped, so callers never see a
            // cut-off body.
            EXPECT_EQ(request->Body(), "") << c.path;
        }
    }
}

TEST_F(HttpClientTest, WaitingForRepliesGivesUpOnASlowServerAndLeavesItsRequestRunning) {
    // The 8 second time-out is far longer than both waits together, so the request can't end by
    // itself before CancelAll.
    auto slow = client.Get(Url("/slow"), {}, 8s);
    auto fast = client.Get(Url("/hello"));
    client.WaitForReplies(200ms);
    EXPECT_TRUE(fast->IsDone());
    EXPECT_TRUE(fast->Response().Succeeded());
    // Running out of waiting time neither cancels nor fails the request; it stays pending.
    EXPECT_FALSE(slow->IsDone());
    EXPECT_EQ(client.PendingCount(), 1u);

    // A request that has been waited for its share is not waited for again.
    client.WaitForReplies(200ms);
    EXPECT_FALSE(slow->IsDone());
    client.CancelAll();
    // CancelAll finishes the request on the spot, with no further Poll needed.
    EXPECT_TRUE(slow->IsDone());
    EXPECT_NE(slow->Error(), "");
}

}  // namespace
}  // namespace pm
