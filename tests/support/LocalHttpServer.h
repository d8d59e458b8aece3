#pragma once
// A cpp-httplib server on 127.0.0.1 with a free port, answering on its own thread while a test runs.
#include <httplib.h>

#include <string>
#include <thread>

namespace pm::test {

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Register routes before Start().
    httplib::Server& Routes() { return _server; }
    void Start();
    void Stop();
    int Port() const { return _port; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
int UnusedPort();

}  // namespace pm::test
