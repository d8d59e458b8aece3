// The reward server against clients that drip, stream, repeat and lie.
#include "tests/server/RewardServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace pm::rewardd::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using SteadyClock = std::chrono::steady_clock;

// A plain TCP connection to the server, for what no well-behaved HTTP client sends.
class RawConnection {
public:
    // Connects at once and records failure in _connected instead of throwing, so a test can ASSERT
    // on it. The kernel finishes the handshake for a listening port by itself, so this works even
    // while every worker is busy.
    explicit RawConnection(int port) : _fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawConnection() { close(_fd); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return _connected; }
    // MSG_NOSIGNAL turns a write to a dropped connection into a false result; without it SIGPIPE
    // would end the test process. True means the kernel took some bytes, not that the server has
    // read them.
    bool Send(const std::string& bytes) { return send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0; }

    // True once the server has closed its side (a read gives end of file or a reset).
    bool ClosedByServer(std::chrono::milliseconds wait) {
        pollfd entry{_fd, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return false;
        char byte = 0;
        // MSG_PEEK leaves the byte in place, so an unread answer gives false here and ReadAll can
        // still fetch it.
        return recv(_fd, &byte, 1, MSG_PEEK) <= 0;
    }

    // Everything the server sends until it closes or goes quiet for the given time.
    std::string ReadAll(std::chrono::milliseconds quiet) {
        std::string text;
        char buffer[4096];
        pollfd entry{_fd, POLLIN, 0};
        // The quiet time starts afresh after each read, so it bounds the gaps and not the total.
        while (poll(&entry, 1, static_cast<int>(quiet.count())) > 0) {
            auto n = recv(_fd, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

private:
    int _fd;
    bool _connected = false;
};

// Few workers and a short deadline, so a handful of dripping clients would hold every worker.
class SlowClientTest : public RewardServerFixture {
protected:
    SlowClientTest() {
        _limits.requestDeadline = 1s;
        _limits.workers = 4;
    }
};

TEST_F(SlowClientTest, DrippingClientsAreCutOffAtTheDeadlineWhileOthersAreServed) {
    // Twice the worker count: if each dripper holds a worker for the 1 s deadline, two rounds pass
    // in about 2 s, which leaves room under the 3 s expected below.
    constexpr int kDrippers = 8;
    std::vector<std::unique_ptr<RawConnection>> drippers;
    for (int i = 0; i < kDrippers; ++i) {
        drippers.push_back(std::make_unique<RawConnection>(_port));
        ASSERT_TRUE(drippers.back()->Connected());
        // This first byte starts a request on every connection before the honest client arrives;
        // the drip thread goes on from "OST".
        drippers.back()->Send("P");
    }
    auto start = SteadyClock::now();
    // One byte each every 100 ms: every byte would restart a plain read time-out.
    std::atomic<bool> dripping{true};
    std::thread drip([&] {
        // These 59 bytes take about 5.9 s to send, so without a deadline the workers would stay
        // held well past the 3 s bound.
        const std::string request = "OST /submitV2 HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello";
        for (size_t i = 0; dripping && i < request.size(); ++i) {
            for (auto& d : drippers) d->Send(request.substr(i, 1));
            std::this_thread::sleep_for(100ms);
        }
    });

    httplib::Client client("127.0.0.1", _port);
    // Longer than the 3 s bound, so a late answer fails the timing check instead of looking like a
    // transport error.
    client.set_read_timeout(5, 0);
    auto result = client.Post("/submitV2", Encrypt(ValidSubmit().dump()), "text/plain");
    auto answeredAfter = SteadyClock::now() - start;
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(Decrypt(result->body)["isSuccess"], true);
    EXPECT_LT(answeredAfter, 3s);

    // Checked while the drip is still running, so the close has to come from the server and not
    // from clients falling silent.
    for (auto& d : drippers) EXPECT_TRUE(d->ClosedByServer(2s));
    // Cleared before the join, which would otherwise wait for the rest of the request to drip out.
    dripping = false;
    drip.join();
    EXPECT_EQ(_store->Count(), 1);
}

// Without a Content-Length the server can't refuse by declared size and has to count what arrives.
std::string ChunkedHead(const std::string& path) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
}

std::string Chunk(const std::string& data) {
    char size[32];
    // Chunk sizes are hexadecimal: 16 KiB goes out as "4000". Empty data would produce the chunk
    // that ends the body.
    std::snprintf(size, sizeof(size), "%zx\r\n", data.size());
    return size + data + "\r\n";
}

TEST_F(RewardServerFixture, AChunkedBodyIsCappedLikeAnyOther) {
    RawConnection small(_port);
    // A small chunked body must be accepted, which shows that the refusal further down is about
    // size and not about the encoding.
    ASSERT_TRUE(small.Send(ChunkedHead("/submitV2") + Chunk(Encrypt(ValidSubmit().dump())) + "0\r\n\r\n"));
    auto answer = small.ReadAll(1s);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);

    RawConnection endless(_port);
    ASSERT_TRUE(endless.Send(ChunkedHead("/submitV2")));
    const std::string piece(16 * 1024, 'A');
    // At most 64 chunks of 16 KiB, or 1 MiB, so the loop ends even if the server never refuses.
    // The closing zero chunk is never sent, so the answer has to come before the body is complete.
    for (int i = 0; i < 64 && endless.Send(Chunk(piece)); ++i) {
        if (endless.ClosedByServer(0ms)) break;
    }
    auto refused = endless.ReadAll(1s);
    EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << refused.substr(0, 200);
    EXPECT_NE(refused.find("body too large"), std::string::npos);
    EXPECT_EQ(_store->Count(), 1);
}

// JSON has no infinity: a literal past double's range is refused before any check.
TEST_F(RewardServerFixture, AnAmountBeyondDoubleIsRefused) {
    for (const char* amount : {"1e400", "-1e400"}) {
        SCOPED_TRACE(amount);
        auto text = ValidSubmit().dump();
        // The number is swapped in the text because a double can't hold 1e400. The first "12.5" is
        // cashInfo.amount, as ordered_json keeps the member order and the achievement comes later.
        auto at = text.find("12.5");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 4, amount);
        auto result = Post("/submitV2", Encrypt(text));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        EXPECT_EQ(result->body, "body is not JSON");
    }
    EXPECT_EQ(_store->Count(), 0);
}

ordered_json SubmitFor(const std::string& device, const std::string& account, const std::string& item,
                       double value) {
    auto request = ValidSubmit();
    request["deviceId"] = device;
    request["cashInfo"]["paypalAccount"] = account;
    request["cashInfo"]["email"] = account;
    request["cashInfo"]["itemName"] = item;
    request["cashInfo"]["itemValue"] = value;
    // An amount equal to the item's value is just enough to be accepted.
    request["cashInfo"]["amount"] = value;
    return request;
}

TEST_F(RewardServerFixture, ARepeatOfAPendingReviewIsRefused) {
    auto first = Exchange("/submitV2", SubmitFor("device-1", "jane@example.com", "pp_10", 10));
    ASSERT_EQ(first["isSuccess"], true);

    auto repeat = Exchange("/submitV2", SubmitFor("device-1", "jane@example.com", "pp_10", 10));
    EXPECT_EQ(repeat["isSuccess"], false);
    EXPECT_EQ(repeat["msg"], "a cash-out of this item for this account is already pending");

    // Another account, item or device is another review.
    EXPECT_EQ(Exchange("/submitV2", SubmitFor("device-1", "john@example.com", "pp_10", 10))["isSuccess"], true);
    EXPECT_EQ(Exchange("/submitV2", SubmitFor("device-1", "jane@example.com", "pp_50", 50))["isSuccess"], true);
    EXPECT_EQ(Exchange("/submitV2", SubmitFor("device-2", "jane@example.com", "pp_10", 10))["isSuccess"], true);
    // The first request and the three variants; the repeat left nothing behind.
    EXPECT_EQ(_store->Count(), 4);
}

TEST_F(RewardServerFixture, EachDeviceHasItsHourlyAllowanceOfSubmissions) {
    // The loop below relies on this number from the sample configuration, so a changed sample
    // stops the test here.
    ASSERT_EQ(_config->Limits().submitsPerDeviceHour, 5);
    for (int i = 0; i < 5; ++i) {
        // A new account each time keeps the pending-review rule from refusing first.
        auto account = "player" + std::to_string(i) + "@example.com";
        ASSERT_EQ(Exchange("/submitV2", SubmitFor("device-1", account, "pp_10", 10))["isSuccess"], true) << i;
        _nowMs += 60'000;
    }
    auto over = Exchange("/submitV2", SubmitFor("device-1", "late@example.com", "pp_10", 10));
    EXPECT_EQ(over["isSuccess"], false);
    EXPECT_EQ(over["msg"], "too many cash-out requests from this device in the last hour");
    EXPECT_EQ(Exchange("/submitV2", SubmitFor("device-2", "late@example.com", "pp_10", 10))["isSuccess"], true);

    // An hour after the first one, one more is allowed again.
    _nowMs = kNowMs + 3600'000 + 1000;
    // The clock is now 3601 s past the first submission. Those at 60, 120, 180 and 240 s still
    // count, which leaves one place, provided the refused attempt at 300 s was not counted.
    EXPECT_EQ(Exchange("/submitV2", SubmitFor("device-1", "late@example.com", "pp_10", 10))["isSuccess"], true);
    EXPECT_EQ(_store->Count(), 7);
}

// Answers go out compressed to a client that asks; the log line must still carry the reason.
TEST_F(RewardServerFixture, TheLogKeepsTheReasonWhenTheAnswerIsCompressed) {
    httplib::Client client("127.0.0.1", _port);
    // 300 letters are valid Base64 for 225 bytes, which is no multiple of the 16-byte AES block,
    // so decryption fails.
    auto result = client.Post("/submitV2", {{"Accept-Encoding", "gzip, br"}}, std::string(300, 'A'), "text/plain");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    auto log = LogAfterStop();
    EXPECT_NE(log.find("POST /submitV2 400 "), std::string::npos) << log;
    EXPECT_NE(log.find("(body does not decrypt with the server key)"), std::string::npos) << log;
}

}  // namespace
}  // namespace pm::rewardd::test
