/*
 * Turns tile values, levels and scores into what the screen shows, and finds the start of the
 * local day. Nothing here changes between calls: the colour table is computed at compile time from
 * Utils::Colors, and the suffix list is built once on first use. Tile texts are worked out on
 * decimal digits held lowest first, and short scores are cut from the comma-grouped text of
 * CsEx::FormatNumber.
 */
#include "game/shell/Utils.h"

#include <algorithm>

#include "game/shell/CsEx.h"

namespace pm {
namespace {

// Expects a hexadecimal digit; whatever is not 0-9 or a-f is taken as a capital A-F without a
// check.
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Expects "#rrggbb", with the pairs at offsets 1, 3 and 5: "#fecd6e" gives 254, 205, 110.
constexpr Rgba ParseColor(std::string_view hex) {
    auto byte = [&](size_t at) { return static_cast<uint8_t>(HexDigit(hex[at]) * 16 + HexDigit(hex[at + 1])); };
    return Rgba::FromBytes(byte(1), byte(3), byte(5));
}

constexpr std::array<Rgba, Utils::Colors.size()> ParsedColors() {
    std::array<Rgba, Utils::Colors.size()> parsed{};
    for (size_t i = 0; i < parsed.size(); ++i) parsed[i] = ParseColor(Utils::Colors[i]);
    return parsed;
}

constexpr auto kParsedColors = ParsedColors();

// Negative values have no colour of their own and all take the last one.
Rgba ColorOf(int n) {
    // The remainder keeps the sign of n: 11 gives 1, but -3 gives -3, which would index outside
    // the table without the test below.
    int remainder = n % 10;
    return kParsedColors[remainder < 0 ? 9 : remainder];
}

// Multiplies a little-endian decimal digit string in place.
void MultiplyDigits(std::string& digits, int factor) {
    // Lowest digit first lets the carry run forward: "61" (16) times 2 writes 2 and carries 1,
    // then 3, giving "23" (32).
    int carry = 0;
    for (char& d : digits) {
        int v = (d - '0') * factor + carry;
        d = static_cast<char>('0' + v % 10);
        carry = v / 10;
    }
    // What is left of the carry becomes new highest digits at the end of the string.
    while (carry > 0) {
        digits += static_cast<char>('0' + carry % 10);
        carry /= 10;
    }
}

// Rounds towards minus infinity, so times before 1970 fall in their own day.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// The order is the meaning: ConvertScoreString indexes by thousands groups, so an insertion shifts
// every later suffix. There are 86: eight capitals, a to z, then aa to bz.
const std::vector<std::string>& Utils::G() {
    static const std::vector<std::string> suffixes = [] {
        std::vector<std::string> g{"K", "M", "G", "T", "E", "Z", "Y", "B"};
        for (char c = 'a'; c <= 'z'; ++c) g.emplace_back(1, c);
        for (char first : {'a', 'b'})
            for (char c = 'a'; c <= 'z'; ++c) g.push_back(std::string{first, c});
        return g;
    }();
    return suffixes;
}

std::string Utils::ConvertNodeString(int p) {
    // Digit by digit, so every value is exact; 2^-n is written as 5^n / 10^n.
    const bool fraction = p < 0;
    // Widened before the sign flips, because the lowest int has no positive counterpart in int.
    const int64_t steps = fraction ? -static_cast<int64_t>(p) : p;
    std::string digits = "1";
    for (int64_t i = 0; i < steps; ++i) MultiplyDigits(digits, fraction ? 5 : 2);
    if (!fraction) return {digits.rbegin(), digits.rend()};
    // Zeros added at the end are leading zeros once reversed, and leave one digit before the
    // point. For p = -3, 125 becomes 0125 and then "0.125".
    digits.resize(std::max(digits.size(), static_cast<size_t>(steps) + 1), '0');
    std::string text(digits.rbegin(), digits.rend());
    text.insert(text.size() - static_cast<size_t>(steps), 1, '.');
    return text;
}

Rgba Utils::ConvertNodeColor(int p) { return ColorOf(p); }

Rgba Utils::ConvertLevelColor(int level) { return ColorOf(level); }

// Division truncates towards zero, so -9 to 9 all share the first style; 10 to 19 take the second.
bool Utils::ConvertNodeType(int p) { return (p / 10) % 2 == 0; }

int Utils::ConvertNodeFontSize(std::string_view text) {
    // Indexed by text length less one: "2048" has four characters and gets 5.
    static constexpr int kBySize[] = {10, 8, 6, 5, 4};
    return text.size() >= 1 && text.size() <= 5 ? kBySize[text.size() - 1] : 6;
}

int Utils::ConvertPreviewFontSize(std::string_view text) {
    static constexpr int kBySize[] = {70, 55, 50, 40, 35};
    return text.size() >= 1 && text.size() <= 5 ? kBySize[text.size() - 1] : 6;
}

std::string Utils::ConvertScoreString(double score) {
    std::string grouped = CsEx::FormatNumber(score, 0);
    // No comma means a score below one thousand, shown whole. Past this point groups is at least
    // 2, so groups - 2 cannot wrap.
    auto firstComma = grouped.find(',');
    if (firstComma == std::string::npos) return grouped;
    size_t groups = 1;
    for (char c : grouped) groups += c == ',';
    // Beyond the last suffix the whole number is shown, still grouped.
    if (groups - 2 >= G().size()) return grouped;
    // Digits are cut, not rounded: "12,999" becomes "12.99K". Two groups pick G()[0], three pick
    // G()[1].
    return grouped.substr(0, firstComma) + "." + grouped.substr(firstComma + 1, 2) + G()[groups - 2];
}

int64_t Utils::GetLocalDayZero(bool tenBits, const IClock& clock) {
    constexpr int64_t kDayMs = 86'400'000;
    int64_t utcMs = clock.UtcNowMs();
    // Shifted to local time before the day is cut: 23:00 UTC at an offset of two hours is already
    // 01:00 of the next day. The offset is not taken off again afterwards.
    int64_t localMs = utcMs + static_cast<int64_t>(clock.LocalOffsetSeconds(utcMs)) * 1000;
    int64_t midnightMs = FloorDiv(localMs, kDayMs) * kDayMs;
    return tenBits ? midnightMs / 1000 : midnightMs;
}

}  // namespace pm
