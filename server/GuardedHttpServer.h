#pragma once
// An httplib server whose every request has a whole-request deadline and a byte cap, so clients that
// drip bytes or stream endless bodies are cut off instead of holding workers or memory.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace pm::rewardd {

struct HttpLimits {
    // From the first byte of a request to the last byte of its answer.
    std::chrono::milliseconds requestDeadline{10'000};
    // Everything one request may send: request line, headers and body in whatever framing.
    size_t maxRequestBytes = 96 * 1024;
    size_t workers = 64;
};

class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(HttpLimits limits);

    // Port 0 picks a free one; returns the bound port. Throws std::runtime_error when the address is taken.
    int Bind(const std::string& host, int port);
    // Answers requests on the workers until Stop(); returns at once if Stop() came first.
    void Serve();
    // From any thread, also before Serve() has begun; requests in progress are answered first.
    void Stop();

    // True while the request answered on this thread ran past its byte cap; read by error handlers.
    static bool RequestTooLarge();

private:
    bool process_and_close_socket(socket_t sock) override;

    HttpLimits _limits;
    std::mutex _stateMutex;
    bool _stopRequested = false;
    bool _serving = false;
};

}  // namespace pm::rewardd
