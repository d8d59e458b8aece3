#include "engine/io/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pm {
namespace {

using namespace std::chrono_literals;

// A loopback server on a free port, run on its own thread for the length of a test.
class TestServer {
public:
    TestServer() {
        _server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("hello " + req.get_header_value("X-Player"), "text/plain");
        });
        _server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        _server.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server broke", "text/plain");
        });
        _server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(_mutex);
            _wake.wait_for(lock, 10s, [this] { return _stopping; });
            res.set_content("late", "text/plain");
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // stop() does nothing before the loop runs, and the thread would then never end.
        while (!_server.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~TestServer() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        _server.stop();
        _thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
};

// A port that is bound but never listens, so connecting to it is refused.
class RefusingPort {
public:
    RefusingPort() {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(_fd); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/hello"; }

private:
    int _fd = -1;
    int _port = 0;
};

// Polls as the frame loop does until `done` holds; gives up after a generous wall-clock bound.
template <class Done>
void PollUntil(HttpClient& client, Done done) {
    auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        client.Poll();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(done()) << "request never finished";
}

class HttpClientTest : public ::testing::Test {
protected:
    TestServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, GetReturnsBodyAndCodeAndSendsHeaders) {
    auto request = client.Get(server.Url("/hello"), {{"X-Player", "ann"}});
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
    body.push_back('\0');
    body += "after nul";
    auto request = client.Post(server.Url("/echo"), body, {{"Content-Type", "application/json"}});
    PollUntil(client, [&] { return request->IsDone(); });
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Body(), "application/json|" + body);
}

TEST_F(HttpClientTest, EachKindOfFailureGivesAnErrorText) {
    RefusingPort refusing;
    struct Case {
        const char* name;
        std::string url;
        std::chrono::milliseconds timeout;
        long code;
        std::string body;
    };
    const Case cases[] = {
        {"refused", refusing.Url(), 5000ms, 0, ""},
        {"time-out", server.Url("/slow"), 200ms, 0, ""},
        {"status 500", server.Url("/fail"), 5000ms, 500, "server broke"},
        {"not found", server.Url("/nothing"), 5000ms, 404, ""},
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

TEST_F(HttpClientTest, TheAwaitableFormCompletesFromPoll) {
    RefusingPort refusing;
    std::vector<HttpResponse> results;
    auto play = [](HttpClient& http, std::string ok, std::string refused,
                   std::vector<HttpResponse>& out) -> Task<void> {
        HttpHeaders headers = {{"X-Player", "bob"}};
        out.push_back(co_await http.GetAsync(ok, headers));
        out.push_back(co_await http.PostAsync(refused, "x"));
    };
    Task<void> task = play(client, server.Url("/hello"), refusing.Url(), results);
    EXPECT_FALSE(task.IsDone());
    PollUntil(client, [&] { return task.IsDone(); });
    task.Get();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Succeeded());
    EXPECT_EQ(results[0].body, "hello bob");
    EXPECT_TRUE(results[1].done);
    EXPECT_NE(results[1].error, "");
}

TEST_F(HttpClientTest, ClosingTheClientEndsRequestsAndCancelsTheirAwaiters) {
    auto polled = std::make_unique<HttpClient>();
    auto request = polled->Get(server.Url("/slow"));
    bool resumed = false;
    auto wait = [](std::shared_ptr<HttpRequest> r, bool& flag) -> Task<void> {
        co_await r->Completion();
        flag = true;
    };
    Task<void> task = wait(request, resumed);
    polled->Poll();
    polled.reset();
    EXPECT_TRUE(request->IsDone());
    EXPECT_NE(request->Error(), "");
    ASSERT_TRUE(task.IsDone());
    EXPECT_FALSE(resumed);
    EXPECT_THROW(task.Get(), TaskCancelled);
}

}  // namespace
}  // namespace pm
