#pragma once
// Small text helpers shared by the game and the reward server.
#include <string>
#include <string_view>

namespace pm {

// The text without leading and trailing spaces, tabs and line breaks.
inline std::string_view TrimSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// The text as a log line shows it: whole up to `limit` bytes, else its start and its full size, so one
// long reply cannot fill the log.
inline std::string Excerpt(std::string_view text, size_t limit = 1024) {
    if (text.size() <= limit) return std::string(text);
    return std::string(text.substr(0, limit)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace pm
