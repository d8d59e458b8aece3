/*
 * Splits a HOST:PORT text into its parts, tests whether the host is loopback, and writes the
 * address back as a URL.
 */
#include "server/ListenAddress.h"

#include <arpa/inet.h>

#include <cstring>

namespace pm::rewardd {

std::optional<ListenAddress> ListenAddress::Parse(const std::string& text) {
    // The last colon separates the port, so the colons inside "[::1]:0" stay with the host.
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    ListenAddress address{text.substr(0, colon), 0};
    if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']') {
        address.host = address.host.substr(1, address.host.size() - 2);
    }
    auto portText = text.substr(colon + 1);
    // Digits only and at most five of them, which keeps stoi from throwing; 99999 passes here and
    // fails the range check below.
    if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    address.port = std::stoi(portText);
    if (address.port > 65535) return std::nullopt;
    return address;
}

bool ListenAddress::IsLoopback() const {
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && std::memcmp(&v6, &in6addr_loopback, sizeof(v6)) == 0;
}

std::string ListenAddress::Url(int boundPort) const {
    // A colon in the host means IPv6, whose brackets Parse removed and a URL needs.
    auto shown = host.find(':') == std::string::npos ? host : "[" + host + "]";
    return "http://" + shown + ":" + std::to_string(boundPort);
}

}  // namespace pm::rewardd
