#pragma once
// An integer cell coordinate on the board: x the column from the left, y the row from the bottom.
#include <compare>
#include <cstddef>
#include <functional>

namespace pm {

struct Crood {
    int x = 0;
    int y = 0;

    constexpr bool operator==(const Crood&) const = default;
    constexpr auto operator<=>(const Crood&) const = default;
    constexpr Crood operator+(Crood o) const { return {x + o.x, y + o.y}; }
};

}  // namespace pm

template <>
struct std::hash<pm::Crood> {
    size_t operator()(const pm::Crood& c) const noexcept {
        return std::hash<long long>()((static_cast<long long>(c.x) << 32) ^ static_cast<unsigned int>(c.y));
    }
};
