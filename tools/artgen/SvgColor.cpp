/*
 * Parses, blends and prints 24-bit colours. Parse checks the text and builds a colour from its
 * three hex pairs, Shade mixes each channel towards white or black, and ToHex writes lower-case
 * text that Parse accepts again.
 */
#include "tools/artgen/SvgColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pm {

namespace {

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// Needs t in 0..1 so that the result fits a byte. The difference is computed as int, so it may be
// negative.
uint8_t MixChannel(uint8_t from, uint8_t to, double t) {
    return static_cast<uint8_t>(std::lround(from + (to - from) * t));
}

}  // namespace

std::optional<SvgColor> SvgColor::Parse(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        auto hi = HexDigit(text[1 + i * 2]);
        auto lo = HexDigit(text[2 + i * 2]);
        if (!hi || !lo) return std::nullopt;
        channels[i] = static_cast<uint8_t>(*hi * 16 + *lo);
    }
    return SvgColor(channels[0], channels[1], channels[2]);
}

// For example, Shade(50) turns a red of 128 into 128 + 127 * 0.5 = 191.5, rounded to 192, and
// Shade(-25) turns it into 96.
SvgColor SvgColor::Shade(int percent) const {
    const double t = std::clamp(percent, -100, 100) / 100.0;
    const uint8_t target = t >= 0 ? 255 : 0;
    const double amount = std::abs(t);
    return {MixChannel(_r, target, amount), MixChannel(_g, target, amount), MixChannel(_b, target, amount)};
}

std::string SvgColor::ToHex() const {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", _r, _g, _b);
    return text;
}

}  // namespace pm
