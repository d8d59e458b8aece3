/*
 * Runs an HTTP server on a background thread between Start() and Stop(), and separately finds a
 * loopback port for tests that need a dead address. Start() binds before it spawns the thread, so
 * the port is settled by the time it returns. The destructor calls Stop(), which ends the thread
 * before the members go away.
 */
#include "tests/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace pm::test {

// One request per connection, so Stop() never waits for an idle keep-alive connection to time out.
LocalHttpServer::LocalHttpServer() { _server.set_keep_alive_max_count(1); }

LocalHttpServer::~LocalHttpServer() { Stop(); }

void LocalHttpServer::Start() {
    _port = _server.bind_to_any_port("127.0.0.1");
    if (_port <= 0) throw std::runtime_error("no free port on 127.0.0.1");
    // Start() then waits until the server reports that it runs, so a Stop() straight afterwards
    // has a listening server to stop.
    _thread = std::thread([this] { _server.listen_after_bind(); });
    while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LocalHttpServer::Stop() {
    // Not joinable means never started or already joined, so repeated calls do nothing.
    if (!_thread.joinable()) return;
    _server.stop();
    _thread.join();
}

int UnusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname() reads its choice back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        throw std::runtime_error("cannot find an unused port");
    }
    int port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

}  // namespace pm::test
