/*
 * Pins the syntax that colours and templates accept, with both results and refusals. The two
 * report bad input differently: SvgColor::Parse() returns an empty result, while expanding a
 * faulty template throws.
 */
#include "tools/artgen/SvgColor.h"
#include "tools/artgen/SvgTemplate.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace pm {
namespace {

TEST(SvgColor, ParsesOnlySixDigitHex) {
    EXPECT_EQ(SvgColor::Parse("#fecd6e"), SvgColor(0xfe, 0xcd, 0x6e));
    EXPECT_EQ(SvgColor::Parse("#FECD6E"), SvgColor(0xfe, 0xcd, 0x6e));
    for (const char* bad : {"", "#", "fecd6e", "#fecd6", "#fecd6e0", "#fecdgz", "#fecd 6"})
        EXPECT_FALSE(SvgColor::Parse(bad)) << bad;
}

TEST(SvgColor, ShadesTowardsWhiteOrBlack) {
    const SvgColor c(0x40, 0x80, 0xc0);
    EXPECT_EQ(c.Shade(0), c);
    EXPECT_EQ(c.Shade(100), SvgColor(255, 255, 255));
    EXPECT_EQ(c.Shade(-100), SvgColor(0, 0, 0));
    // Halfway from 0 to 255 is 127.5, expected as 128 (0x80). Shading by -50 halves each channel:
    // 200, 100, 0 becomes 100, 50, 0, which is #643200.
    EXPECT_EQ(SvgColor(0, 0, 0).Shade(50).ToHex(), "#808080");
    EXPECT_EQ(SvgColor(200, 100, 0).Shade(-50).ToHex(), "#643200");
    // Amounts beyond 100 count as 100.
    EXPECT_EQ(c.Shade(250), c.Shade(100));
}

TEST(SvgTemplate, ExpandsNamesAndShades) {
    const std::map<std::string, std::string> vars{{"base", "#808080"}, {"r", "12"}};
    EXPECT_EQ(SvgTemplate("<rect rx=\"{{r}}\" fill=\"{{base}}\" stroke=\"{{ base-100 }}\"/>").Expand(vars),
              "<rect rx=\"12\" fill=\"#808080\" stroke=\"#000000\"/>");
    EXPECT_EQ(SvgTemplate("{{base+100}}{{base}}").Expand(vars), "#ffffff#808080");
    // Single braces, and a closing pair with no opening pair before it, are plain text.
    EXPECT_EQ(SvgTemplate("no placeholders { } }}").Expand(vars), "no placeholders { } }}");
}

TEST(SvgTemplate, RejectsMistakes) {
    const std::map<std::string, std::string> vars{{"base", "#808080"}, {"r", "12"}};
    // {{r+10}} fails because "12" is no colour to shade, though {{r}} alone expands. {{base+101}}
    // is refused here even though Shade() itself would clamp it.
    for (const char* bad : {"{{missing}}", "{{r+10}}", "{{base*10}}", "{{base+101}}", "{{base+}}", "{{base+1x}}",
                            "{{}}", "{{base", "{{ +5 }}"})
        EXPECT_THROW(SvgTemplate(bad).Expand(vars), std::runtime_error) << bad;
}

}  // namespace
}  // namespace pm
