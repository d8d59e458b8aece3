/*
 * Checks the helpers that turn a block's power and a score into text, colours, types and font
 * sizes, and the one that finds the start of the local day. Most tests are tables that sit on the
 * borders of a rule: negative values, the change from one suffix to the next, or the millisecond
 * before midnight. Time comes from a virtual clock, so the day tests do not depend on the
 * machine's date or zone.
 */
#include "game/shell/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "game/shell/CsEx.h"

namespace pm {
namespace {

TEST(UtilsTest, NodeStringIsTheExactPowerOfTwo) {
    // The result must be exact even where 2^p no longer fits in 64 bits, as from p = 64, and
    // negative powers must give the full decimal fraction.
    const std::vector<std::pair<int, std::string>> cases{
        {0, "1"},
        {1, "2"},
        {6, "64"},
        {11, "2048"},
        {20, "1048576"},
        {64, "18446744073709551616"},
        {100, "1267650600228229401496703205376"},
        {-1, "0.5"},
        {-3, "0.125"},
        {-10, "0.0009765625"},
    };
    for (const auto& [p, text] : cases) EXPECT_EQ(Utils::ConvertNodeString(p), text) << "p = " << p;
}

TEST(UtilsTest, NodeAndLevelColorsCycleThroughTheTenColours) {
    const auto hex = [](uint8_t r, uint8_t g, uint8_t b) { return Rgba::FromBytes(r, g, b); };
    // The colour follows the remainder of n by ten. In C++ a negative n leaves a negative
    // remainder, and those cases take the last colour: -15 leaves -5 and gets the colour of 9,
    // while -10 leaves 0 and gets the first.
    const std::vector<std::pair<int, Rgba>> cases{
        {0, hex(0xfe, 0xcd, 0x6e)},   {10, hex(0xfe, 0xcd, 0x6e)}, {1, hex(0xe5, 0x8a, 0x8a)},
        {3, hex(0xe5, 0xa8, 0x7e)},   {13, hex(0xe5, 0xa8, 0x7e)}, {6, hex(0x5a, 0x8f, 0xcf)},
        {9, hex(0xf4, 0x72, 0x7e)},   {19, hex(0xf4, 0x72, 0x7e)}, {-1, hex(0xf4, 0x72, 0x7e)},
        {-15, hex(0xf4, 0x72, 0x7e)}, {-10, hex(0xfe, 0xcd, 0x6e)},
    };
    for (const auto& [n, colour] : cases) {
        EXPECT_EQ(Utils::ConvertNodeColor(n), colour) << "p = " << n;
        EXPECT_EQ(Utils::ConvertLevelColor(n), colour) << "level = " << n;
    }
    EXPECT_EQ(Utils::ConvertNodeColor(4).a, 1.f);
}

TEST(UtilsTest, NodeTypeAlternatesEveryTenValues) {
    // The type is that of p / 10, even or odd, with division towards zero: -9 / 10 is 0 and counts
    // as even, while -10 / 10 is -1 and counts as odd.
    const std::vector<std::pair<int, bool>> cases{{0, true},   {1, true},   {9, true},  {10, false}, {19, false},
                                                  {20, true},  {29, true},  {30, false}, {-9, true}, {-10, false}};
    for (const auto& [p, first] : cases) EXPECT_EQ(Utils::ConvertNodeType(p), first) << "p = " << p;
}

TEST(UtilsTest, FontSizesFollowTheTextLength) {
    // Lengths one to five have their own sizes; an empty text and one of six characters both fall
    // back to 6.
    const std::vector<std::tuple<std::string, int, int>> cases{
        {"", 6, 6},        {"2", 10, 70},     {"16", 8, 55},    {"128", 6, 50},
        {"2048", 5, 40},   {"16384", 4, 35},  {"131072", 6, 6},
    };
    for (const auto& [text, node, preview] : cases) {
        EXPECT_EQ(Utils::ConvertNodeFontSize(text), node) << '"' << text << '"';
        EXPECT_EQ(Utils::ConvertPreviewFontSize(text), preview) << '"' << text << '"';
    }
}

TEST(UtilsTest, SuffixTableRunsFromThousandsToBz) {
    const auto& g = Utils::G();
    // The count is 8 + 26 + 52: eight leading suffixes, then a to z, then aa to az and ba to bz.
    // Entry i stands for 10^(3 * (i + 1)), so the last one starts at 10^258.
    ASSERT_EQ(g.size(), 86u);
    EXPECT_EQ(g[0], "K");
    EXPECT_EQ(g[7], "B");
    EXPECT_EQ(g[8], "a");
    EXPECT_EQ(g[33], "z");
    EXPECT_EQ(g[34], "aa");
    EXPECT_EQ(g[59], "az");
    EXPECT_EQ(g[60], "ba");
    EXPECT_EQ(g[85], "bz");
}

TEST(UtilsTest, ScoreStringCutsToTwoDigitsAndASuffix) {
    // Large doubles are not exact powers of ten: 1e24 is a little below 10^24, so it stays in "Y".
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0"},
        {999, "999"},
        {999.4, "999"},
        {999.5, "1.00K"},
        {1000, "1.00K"},
        {12345, "12.34K"},
        {999999, "999.99K"},
        {999999.999, "1.00M"},
        {1000000, "1.00M"},
        {1234567, "1.23M"},
        {999999999, "999.99M"},
        {5e9, "5.00G"},
        {1e12, "1.00T"},
        {1e15, "1.00E"},
        {1e18, "1.00Z"},
        {1e21, "1.00Y"},
        {1e24, "999.99Y"},
        {1.5e24, "1.49B"},
        {1e27, "1.00a"},
        {2.5e28, "24.99a"},
        {1e30, "1.00b"},
        {1.5e99, "1.50y"},
        {1.5e102, "1.49z"},
        {1.5e105, "1.50aa"},
        {1.5e183, "1.49ba"},
        {1e258, "1.00bz"},
        {9.5e260, "950.00bz"},
        {-999, "-999"},
        {-1234.5, "-1.23K"},
    };
    for (const auto& [score, text] : cases) EXPECT_EQ(Utils::ConvertScoreString(score), text) << "score " << score;
}

TEST(UtilsTest, ScorePastTheLastSuffixShowsTheWholeGroupedNumber) {
    for (double score : {2e261, 1e300}) {
        std::string text = Utils::ConvertScoreString(score);
        EXPECT_EQ(text, CsEx::FormatNumber(score, 0));
        // 2e261 has 262 digits and so 87 commas; 1e300 has more.
        EXPECT_GE(std::count(text.begin(), text.end(), ','), 87);
        EXPECT_EQ(text.find_first_not_of("0123456789,"), std::string::npos) << text;
    }
}

struct DayZeroCase {
    int64_t utcMs;
    int32_t offsetSeconds;
    int64_t dayZeroSeconds;
};

TEST(UtilsTest, LocalDayZeroIsTheLocalDatesMidnightReadAsUtc) {
    // The expected values are this local date's midnight as if the zone were UTC, so the same
    // number results for every offset on the same local date.
    constexpr int64_t kJan1 = 1'767'225'600;  // 2026-01-01 00:00:00 UTC
    constexpr int64_t kDec31 = kJan1 - 86'400;
    const std::vector<DayZeroCase> cases{
        {kJan1 * 1000, 0, kJan1},
        {kJan1 * 1000 - 1, 0, kDec31},
        {kJan1 * 1000 + 86'399'999, 0, kJan1},
        // UTC+8: local midnight comes at 16:00 UTC the day before.
        {(kJan1 - 8 * 3600) * 1000, 8 * 3600, kJan1},
        {(kJan1 - 8 * 3600) * 1000 - 1, 8 * 3600, kDec31},
        // UTC-5: local midnight comes at 05:00 UTC.
        {(kJan1 + 5 * 3600) * 1000 - 1, -5 * 3600, kDec31},
        {(kJan1 + 5 * 3600) * 1000, -5 * 3600, kJan1},
        // Before 1970 the day still starts at its own midnight, not the next one.
        {-3'600'000, 0, -86'400},
    };
    for (const auto& c : cases) {
        VirtualClock clock(c.utcMs, c.offsetSeconds);
        // The flag chooses the unit: true gives seconds, false gives milliseconds.
        EXPECT_EQ(Utils::GetLocalDayZero(true, clock), c.dayZeroSeconds) << c.utcMs << " offset " << c.offsetSeconds;
        EXPECT_EQ(Utils::GetLocalDayZero(false, clock), c.dayZeroSeconds * 1000)
            << c.utcMs << " offset " << c.offsetSeconds;
    }
}

TEST(UtilsTest, LocalDayZeroMovesOnWhenTheClockCrossesLocalMidnight) {
    constexpr int64_t kJan1 = 1'767'225'600;
    // At UTC+2 this is one millisecond before local midnight, so the next frame of the clock
    // crosses into the new day. The second call must therefore work the day out again.
    VirtualClock clock((kJan1 - 2 * 3600) * 1000 - 1, 2 * 3600);
    EXPECT_EQ(Utils::GetLocalDayZero(true, clock), kJan1 - 86'400);
    clock.BeginFrame();
    EXPECT_EQ(Utils::GetLocalDayZero(true, clock), kJan1);
}

}  // namespace
}  // namespace pm
