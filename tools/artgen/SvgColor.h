#pragma once
// An opaque sRGB colour as written in SVG ("#rrggbb"), with the mixes the art templates derive from it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pm {

class SvgColor {
public:
    constexpr SvgColor() = default;
    constexpr SvgColor(uint8_t r, uint8_t g, uint8_t b) : _r(r), _g(g), _b(b) {}

    // Accepts "#rrggbb" (either case); anything else is no colour.
    static std::optional<SvgColor> Parse(std::string_view text);

    // Moves the colour towards white (positive percent) or black (negative), -100..100.
    SvgColor Shade(int percent) const;
    std::string ToHex() const;

    uint8_t R() const { return _r; }
    uint8_t G() const { return _g; }
    uint8_t B() const { return _b; }
    constexpr bool operator==(const SvgColor&) const = default;

private:
    uint8_t _r = 0, _g = 0, _b = 0;
};

}  // namespace pm
