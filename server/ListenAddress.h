#pragma once
// The HOST:PORT of a listener as given on the command line, and whether it stays on this machine.
#include <optional>
#include <string>

namespace pm::rewardd {

struct ListenAddress {
    std::string host;  // without the brackets of an IPv6 address
    int port = 0;

    // "127.0.0.1:8787", "[::1]:0", "localhost:80"; nothing when it is not HOST:PORT with a port up to 65535.
    static std::optional<ListenAddress> Parse(const std::string& text);

    // 127.0.0.0/8, ::1 and "localhost": nobody else on the network can reach them.
    bool IsLoopback() const;
    // The base URL a client on this machine uses, with the port actually bound.
    std::string Url(int boundPort) const;
};

}  // namespace pm::rewardd
