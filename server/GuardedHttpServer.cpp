/*
 * Runs httplib on top of a socket stream that enforces a deadline and a byte cap for each request.
 * Bind opens the port, Serve blocks while httplib hands connections to its workers, and Stop ends
 * that from another thread; the two flags under the state mutex settle which of Serve and Stop
 * came first. Each connection is handled by process_and_close_socket, which wraps the socket in a
 * DeadlineStream, restarts its limits for every request, and closes the socket at the end. A
 * thread-local pointer lets handlers ask whether the current request went over its cap.
 */
#include "server/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace pm::rewardd {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How often an idle keep-alive connection looks whether the server is stopping.
constexpr std::chrono::milliseconds kIdleSlice{50};
// After a refused request the client may still be sending; closing on unread bytes resets the
// connection and can destroy the answer before the client reads it, so the rest is read away first.
constexpr std::chrono::milliseconds kLingerTime{250};
constexpr size_t kLingerBytes = 1024 * 1024;

// Ends the sending side first, so the client sees the end of the answer, then discards input until
// the client closes, an error occurs, or the time or byte limit is reached. The caller still has
// to close the socket.
void LingeringClose(socket_t sock) {
    shutdown(sock, SHUT_WR);
    auto end = SteadyClock::now() + kLingerTime;
    std::array<char, 4096> sink{};
    size_t drained = 0;
    while (drained < kLingerBytes) {
        // Recomputed in every round against one fixed end, so a client that keeps dripping bytes
        // cannot extend the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count();
        pollfd entry{sock, POLLIN, 0};
        if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) break;
        auto n = recv(sock, sink.data(), sink.size(), 0);
        if (n <= 0) break;
        drained += static_cast<size_t>(n);
    }
}

// Numeric flags avoid a name lookup that could block the worker. On failure ip and port keep the
// values the caller gave them.
void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof(address), host.data(), host.size(),
                    service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        return;
    }
    ip = host.data();
    port = std::atoi(service.data());
}

// A buffered socket stream that refuses to read or write past the current request's deadline and
// stops handing out bytes once the request has used its cap.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t socket, size_t cap) : _socket(socket), _cap(cap) {}

    // Starts the count anew but keeps the buffer, which may already hold the beginning of the next
    // pipelined request. The failure flags stay set, since a broken connection is not used again.
    void StartRequest(SteadyClock::time_point deadline) {
        _deadline = deadline;
        _consumed = 0;
    }

    // A request that hit its cap or its deadline leaves the connection in an unknown place.
    bool Broken() const { return _overCap || _timedOut; }
    bool OverCap() const { return _overCap; }
    // Bytes already taken from the kernel are invisible to poll, so this has to be checked before
    // waiting on the socket.
    bool HasBuffered() const { return _begin < _end; }

    // Takes its own timeout because it is used between requests, when no request deadline applies.
    bool WaitReadable(std::chrono::milliseconds timeout) const { return Poll(POLLIN, timeout); }

    bool is_readable() const override { return HasBuffered() || Poll(POLLIN, Remaining()); }
    bool is_writable() const override { return Poll(POLLOUT, Remaining()); }

    // Counts bytes handed to the parser, not bytes received. With the default cap of 98304 and
    // 98000 consumed, a read of 4096 gets at most 304, and the read after the cap is used up fails
    // and sets the flag. A request of exactly the cap is therefore not refused unless more is
    // read.
    ssize_t read(char* ptr, size_t size) override {
        if (_consumed >= _cap) {
            _overCap = true;
            return -1;
        }
        size = std::min(size, _cap - _consumed);
        if (!HasBuffered()) {
            if (!Poll(POLLIN, Remaining())) {
                _timedOut = true;
                return -1;
            }
            ssize_t n = 0;
            do {
                n = recv(_socket, _buffer.data(), _buffer.size(), 0);
            } while (n < 0 && errno == EINTR);
            // Zero means the client closed, a negative value an error; both go to httplib without
            // marking the deadline or the cap as exceeded.
            if (n <= 0) return n;
            _begin = 0;
            _end = static_cast<size_t>(n);
        }
        size = std::min(size, _end - _begin);
        std::memcpy(ptr, _buffer.data() + _begin, size);
        _begin += size;
        _consumed += size;
        return static_cast<ssize_t>(size);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!Poll(POLLOUT, Remaining())) {
            _timedOut = true;
            return -1;
        }
        ssize_t n = 0;
        do {
            // May send less than asked and returns the count. MSG_NOSIGNAL turns a vanished client
            // into an error return instead of a SIGPIPE that would end the process.
            n = send(_socket, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        if (getpeername(_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressOf(address, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        if (getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressOf(address, ip, port);
    }

    socket_t socket() const override { return _socket; }

private:
    std::chrono::milliseconds Remaining() const {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - SteadyClock::now());
        // Never negative, because poll takes a negative timeout as waiting forever.
        return std::max(left, std::chrono::milliseconds(0));
    }

    bool Poll(short events, std::chrono::milliseconds timeout) const {
        pollfd entry{_socket, events, 0};
        int ready = 0;
        do {
            ready = poll(&entry, 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        // Also true when poll reports an error or hang-up; the recv or send that follows then
        // returns the actual result.
        return ready > 0;
    }

    socket_t _socket;
    size_t _cap;
    SteadyClock::time_point _deadline{};
    size_t _consumed = 0;
    bool _overCap = false;
    bool _timedOut = false;
    std::array<char, 4096> _buffer{};
    // Unread bytes lie from _begin up to but not including _end; equal values mean the buffer is
    // empty.
    size_t _begin = 0;
    size_t _end = 0;
};

// Set while this worker handles a connection. Handlers run on the same thread, so the static
// RequestTooLarge finds its own stream without locking.
thread_local const DeadlineStream* tStream = nullptr;

}  // namespace

GuardedHttpServer::GuardedHttpServer(HttpLimits limits) : _limits(limits) {
    // httplib takes ownership of the pool. The worker count is captured by value, so the callback
    // does not depend on this object.
    new_task_queue = [workers = _limits.workers] { return new httplib::ThreadPool(workers); };
}

int GuardedHttpServer::Bind(const std::string& host, int port) {
    // httplib's default also sets SO_REUSEPORT, which would let a second server share the port unnoticed.
    set_socket_options([](socket_t socket) {
        // Lets a restarted server bind while old connections of its predecessor are still in
        // TIME_WAIT.
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // bind_to_any_port returns the chosen port or a negative number, so one check below covers
    // both ways of binding.
    int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    return bound;
}

void GuardedHttpServer::Serve() {
    {
        std::lock_guard lock(_stateMutex);
        // Testing one flag and setting the other under a single lock means that a Stop either is
        // seen here or sees _serving. The stop request is never cleared, so a stopped server
        // cannot serve again.
        if (_stopRequested) return;
        _serving = true;
    }
    // Blocks until the server stops, and without the lock, which Stop needs meanwhile.
    listen_after_bind();
    std::lock_guard lock(_stateMutex);
    _serving = false;
}

void GuardedHttpServer::Stop() {
    // httplib ignores stop() until its accept loop runs, so wait for that unless Serve() is not in progress.
    while (true) {
        {
            std::lock_guard lock(_stateMutex);
            _stopRequested = true;
            if (!_serving) return;
            if (is_running()) {
                stop();
                return;
            }
        }
        // Sleeps with the lock released, so Serve can clear _serving if listening ended by itself.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool GuardedHttpServer::RequestTooLarge() { return tStream && tStream->OverCap(); }

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(sock, _limits.maxRequestBytes);
    tStream = &stream;
    auto keepAliveEnd = SteadyClock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    // Waits in short slices because stopping invalidates the listening socket: an idle connection
    // notices within about 50 ms instead of sitting out its keep-alive time.
    auto waitForRequest = [&] {
        while (svr_sock_ != INVALID_SOCKET) {
            if (stream.HasBuffered() || stream.WaitReadable(kIdleSlice)) return true;
            if (SteadyClock::now() >= keepAliveEnd) return false;
        }
        return false;
    };

    bool ok = false;
    for (size_t left = keep_alive_max_count_; left > 0 && waitForRequest(); --left) {
        // The clock starts once data is there, so idle time between requests does not count
        // against the deadline.
        stream.StartRequest(SteadyClock::now() + _limits.requestDeadline);
        bool closed = false;
        // The second argument tells httplib that this is the last request allowed, so the answer
        // announces the close.
        ok = process_request(stream, left == 1, closed, nullptr);
        // After a cut-off request its remaining bytes would be parsed as a new request, so the
        // connection ends here.
        if (!ok || closed || stream.Broken()) break;
        keepAliveEnd = SteadyClock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    }
    // The stream lives on this stack frame while the worker thread goes on to other connections,
    // so the pointer must not outlast it.
    tStream = nullptr;
    if (stream.OverCap()) LingeringClose(sock);
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return ok;
}

}  // namespace pm::rewardd
