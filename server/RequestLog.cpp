#include "server/RequestLog.h"

namespace pm::rewardd {

namespace {

// Paths and refusal reasons carry the client's text: one request must stay one short line.
constexpr size_t kMaxLineLength = 512;

}  // namespace

void RequestLog::Write(std::string_view line) {
    std::string clean(line.substr(0, kMaxLineLength));
    for (auto& c : clean) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    if (line.size() > kMaxLineLength) clean += "...";
    std::lock_guard lock(_mutex);
    _out << clean << '\n';
    _out.flush();
}

std::string RequestLog::MaskAccount(std::string_view account) {
    if (account.empty()) return "(empty)";
    auto at = account.rfind('@');
    std::string masked(account.substr(0, 1));
    masked += "***";
    if (at != std::string_view::npos && at > 0) masked += account.substr(at);
    return masked;
}

}  // namespace pm::rewardd
