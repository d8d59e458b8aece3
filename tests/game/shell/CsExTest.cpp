/*
 * Pins the text of money and plain numbers: thousands groups, a fixed count of decimals, and
 * halves rounded away from zero. Both tests are tables of input and expected text, with values
 * picked where binary fractions and rounding meet.
 */
#include "game/shell/CsEx.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace pm {
namespace {

TEST(CsExTest, FormatCashHasTwoDecimalsAndGroups) {
    // Rounding comes before grouping, so 999.999 carries into "1,000.00". The minus stands before
    // the dollar sign, and is dropped when the rounded value is zero, as for -0.001.
    const std::vector<std::tuple<float, bool, std::string>> cases{
        {0.5f, true, "$0.50"},
        {0.f, false, "0.00"},
        {0.f, true, "$0.00"},
        {1234.5f, false, "1,234.50"},
        {1234.5f, true, "$1,234.50"},
        {100.f, true, "$100.00"},
        {1000.f, true, "$1,000.00"},
        {1234567.25f, false, "1,234,567.25"},
        // The float nearest 0.005 lies just below it; 0.125 and 0.375 are exact halves.
        {0.005f, true, "$0.00"},
        {0.125f, false, "0.13"},
        {0.375f, false, "0.38"},
        {999.995f, true, "$999.99"},
        {999.999f, true, "$1,000.00"},
        {-2.5f, true, "-$2.50"},
        {-1234.5f, false, "-1,234.50"},
        {-0.001f, true, "$0.00"},
    };
    for (const auto& [cash, sign, text] : cases) EXPECT_EQ(CsEx::FormatCash(cash, sign), text) << cash << ' ' << sign;
}

TEST(CsExTest, FormatNumberRoundsHalvesAwayFromZero) {
    // 12.25 is an exact half and goes up to 12.3, while the double written 2.675 lies just below
    // the half and gives 2.67.
    const std::vector<std::tuple<double, int, std::string>> cases{
        {1234.5, 0, "1,235"},   {-1234.5, 0, "-1,235"}, {0.4, 0, "0"},       {-0.4, 0, "0"},
        {999999.5, 0, "1,000,000"}, {12.25, 1, "12.3"}, {2.675, 2, "2.67"}, {7, 3, "7.000"},
    };
    for (const auto& [value, decimals, text] : cases)
        EXPECT_EQ(CsEx::FormatNumber(value, decimals), text) << value << ' ' << decimals;
}

}  // namespace
}  // namespace pm
