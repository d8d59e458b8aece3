#include "game/shell/CsEx.h"

#include <spdlog/fmt/fmt.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace pm {
namespace {

// Rounds the exact binary value, so that every float shows its own digits (1234567.25f stays .25) and
// only true halves (0.125) round away from zero.
template <class F>
std::string FormatGrouped(F value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    if (decimals < 0) decimals = 0;

    // Every binary fraction ends within this many decimals, so the text below is the exact value.
    constexpr int kExactDecimals = std::numeric_limits<F>::digits - std::numeric_limits<F>::min_exponent;
    constexpr int kMaxWhole = std::numeric_limits<F>::max_exponent10 + 1;
    char buffer[kMaxWhole + 1 + kExactDecimals + 1];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                                 kExactDecimals);
    std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
    auto point = text.find('.');
    std::string digits(text.substr(0, point));
    std::string fraction(point == std::string_view::npos ? std::string_view() : text.substr(point + 1));

    bool roundUp = fraction.size() > static_cast<size_t>(decimals) && fraction[decimals] >= '5';
    fraction.resize(decimals, '0');
    std::string all = digits + fraction;
    if (roundUp) {
        size_t i = all.size();
        while (i > 0 && all[i - 1] == '9') all[--i] = '0';
        if (i == 0) all.insert(all.begin(), '1');
        else ++all[i - 1];
    }
    std::string whole = all.substr(0, all.size() - decimals);
    std::string kept = all.substr(all.size() - decimals);

    std::string out;
    if (std::signbit(value) && all.find_first_not_of('0') != std::string::npos) out += '-';
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    if (decimals > 0) out += '.' + kept;
    return out;
}

}  // namespace

std::string CsEx::FormatCash(float cash, bool needSign) {
    std::string text = FormatGrouped(cash, 2);
    if (!needSign) return text;
    // A debt reads "-$1.00", sign before the currency.
    if (!text.empty() && text[0] == '-') return "-$" + text.substr(1);
    return "$" + text;
}

std::string CsEx::FormatNumber(double value, int decimals) { return FormatGrouped(value, decimals); }

std::string CsEx::DefaultNumber(float value) { return fmt::format("{}", value); }

}  // namespace pm
