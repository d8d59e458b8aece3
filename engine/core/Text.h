#pragma once
// Small text helpers shared by the game and the reward server.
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

}  // namespace pm
