#pragma once
// Conversions of tile values to text, colour, style and font size; short score texts; the local day start.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"

namespace pm {

class Utils final {
public:
    Utils() = delete;

    // Tile and level colours, picked by value modulo 10.
    static constexpr std::array<std::string_view, 10> Colors{"#fecd6e", "#e58a8a", "#92cc77", "#e5a87e", "#76cdc7",
                                                             "#78aeca", "#5a8fcf", "#e587b8", "#d787e5", "#f4727e"};
    // Magnitude suffixes of short scores: G[0] is thousands.
    static const std::vector<std::string>& G();

    // The decimal text of 2^p, exact and without separators (11 -> "2048").
    static std::string ConvertNodeString(int p);
    static Rgba ConvertNodeColor(int p);
    static Rgba ConvertLevelColor(int level);
    // True for the first of the two tile styles (values 1 to 9, 20 to 29, ...).
    static bool ConvertNodeType(int p);
    static int ConvertNodeFontSize(std::string_view text);
    static int ConvertPreviewFontSize(std::string_view text);
    // 999 -> "999", 12345 -> "12.34K", 1234567 -> "1.23M".
    static std::string ConvertScoreString(double score);
    // The current local date's midnight read as a UTC time since 1970: seconds when tenBits, else milliseconds.
    static int64_t GetLocalDayZero(bool tenBits, const IClock& clock);
};

}  // namespace pm
