// Inline sprites in texts: `<sprite="Font" name="c">` parsed into runs and drawn from the sprite font's atlas.
#include "engine/assets/AssetLoader.h"
#include "engine/core/Log.h"
#include "engine/platform/TextRenderer.h"

#include "tests/engine/platform/RenderFixture.h"

#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <vector>

using namespace pm;
using namespace pm::test;

namespace {

constexpr Rgba kBase{1, 1, 1, 1};

// The run expected for a sprite tag: its text is empty, and the font and name say what to draw. It
// still carries a colour, the one in force where the tag stands.
TextRun Glyph(const char* font, const char* name, Rgba color = kBase) { return {"", color, font, name}; }

// One markup string and the lines it should parse into. `name` becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct SpriteMarkupCase {
    const char* name;
    const char* text;
    std::vector<TextLine> lines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; without it a failure would print the struct's raw bytes.
void PrintTo(const SpriteMarkupCase& c, std::ostream* os) { *os << c.name; }

class SpriteMarkup : public ::testing::TestWithParam<SpriteMarkupCase> {};

TEST_P(SpriteMarkup, SpriteTagsBecomeTheirOwnRuns) {
    const SpriteMarkupCase& c = GetParam();
    EXPECT_EQ(TextRenderer::ParseMarkup(c.text, kBase), c.lines);
}

// A name may itself be a quote or a bracket, so the parser cannot simply end the tag at the first
// one it meets. Malformed tags stay literal and join the text after them in a single run, as the
// "x" shows in MissingNameIsText.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteMarkup,
    ::testing::Values(
        SpriteMarkupCase{"Digits",
                         R"(<sprite="char_spin" name="$"><sprite="char_spin" name="1">)",
                         {{Glyph("char_spin", "$"), Glyph("char_spin", "1")}}},
        SpriteMarkupCase{"BetweenWords",
                         R"(Win <sprite="coins" name="pp"> now)",
                         {{{"Win ", kBase}, Glyph("coins", "pp"), {" now", kBase}}}},
        SpriteMarkupCase{"InsideAColourSpan",
                         R"(<color=#FF0000>a<sprite="f" name="b"></color>)",
                         {{{"a", {1, 0, 0, 1}}, Glyph("f", "b", {1, 0, 0, 1})}}},
        SpriteMarkupCase{"QuoteAndBracketNames",
                         R"(<sprite="f" name="""><sprite="f" name=">">)",
                         {{Glyph("f", "\""), Glyph("f", ">")}}},
        SpriteMarkupCase{"MissingNameIsText", R"(<sprite="f">x)", {{{R"(<sprite="f">x)", kBase}}}},
        SpriteMarkupCase{"EmptyNameIsText", R"(<sprite="f" name="">)", {{{R"(<sprite="f" name="">)", kBase}}}},
        SpriteMarkupCase{"UnclosedIsText", R"(<sprite="f" name="1)", {{{R"(<sprite="f" name="1)", kBase}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A sprite font of two glyphs: "$" blue, 40 x 40, and "1" red, 20 x 40.
struct SpriteFont {
    std::shared_ptr<Atlas> atlas;
    // Keys the resolver was called with, in order and with repeats, so a test can tell a cached
    // lookup from a second one.
    std::vector<std::string> asked;

    SpriteFont() {
        auto texture = MakeTexture(60, 40, [](int x, int) { return x < 40 ? kBlue : kRed; });
        std::map<std::string, SpriteFrame> frames;
        frames["$"] = SpriteFrame{texture, {0, 0, 40, 40}, {0.5f, 0.5f}, 100, "$"};
        frames["1"] = SpriteFrame{texture, {40, 0, 20, 40}, {0.5f, 0.5f}, 100, "1"};
        atlas = std::make_shared<Atlas>(texture, std::move(frames));
    }
    // The returned function captures `this`, so the SpriteFont must outlive the renderer holding
    // it and must not be moved. The tests declare the font first, which destroys it last.
    SpriteFontResolver Resolver() {
        return [this](const std::string& key) -> std::shared_ptr<Atlas> {
            asked.push_back(key);
            return key == "Fonts/char_spin" ? atlas : nullptr;
        };
    }
};

// Measures the font itself, so the expected sizes follow the font file. TTF_OpenFont needs SDL_ttf
// initialised; the callers build their renderer or scene before calling this.
int LineHeight(int pixelSize) {
    TTF_Font* font = TTF_OpenFont(kRegularFont, pixelSize);
    int h = TTF_FontHeight(font);
    TTF_CloseFont(font);
    return h;
}

TEST(InlineSprites, GlyphsStandALineHighSideBySideAndTheFontIsAskedOnce) {
    SpriteFont font;
    TextRenderer r(kRegularFont, kBoldFont);
    r.SetSpriteFontResolver(font.Resolver());
    TextStyle style;
    style.pixelSize = 40;
    int h = LineHeight(40);
    const char* text = R"(<sprite="char_spin" name="$"><sprite="char_spin" name="1">)";
    SurfacePtr block = r.Render(text, style);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->h, h);
    // Glyphs are scaled to the line height with their proportions kept: "$" is square and takes h,
    // "1" is half as wide as high and takes h / 2. At h = 48 the block is 72 wide, give or take a
    // pixel for rounding.
    EXPECT_NEAR(block->w, h + h / 2, 1);
    // Rows are stepped by pitch, which may exceed width * 4; each pixel is read as red, green,
    // blue and alpha bytes.
    auto at = [&](int x, int y) {
        const auto* p = static_cast<const Uint8*>(block->pixels) + y * block->pitch + x * 4;
        return SDL_Color{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(ColorNear(at(h / 2, h / 2), kBlue));
    // "1" spans h to h + h / 2, so its middle is at h + h / 4. The two points after this lie near
    // opposite corners and show that the glyphs fill the line's full height.
    EXPECT_TRUE(ColorNear(at(h + h / 4, h / 2), kRed));
    EXPECT_TRUE(ColorNear(at(2, 2), kBlue));
    EXPECT_TRUE(ColorNear(at(block->w - 2, h - 2), kRed));
    r.Render(text, style);
    EXPECT_EQ(font.asked, (std::vector<std::string>{"Fonts/char_spin"}));
}

TEST(InlineSprites, UnknownGlyphsAndFontsTakeNoRoomAndAreReportedOnce) {
    SpriteFont font;
    TextRenderer r(kRegularFont, kBoldFont);
    r.SetSpriteFontResolver(font.Resolver());
    TextStyle style;
    style.pixelSize = 40;
    int h = LineHeight(40);
    // Capturing starts before the first render, and the total of two lines at the end shows that
    // rendering again reports nothing new.
    Log::Capture log;
    const char* text = R"(<sprite="char_spin" name="1"><sprite="char_spin" name="7"><sprite="other" name="1">)";
    SurfacePtr block = r.Render(text, style);
    ASSERT_TRUE(block);
    EXPECT_NEAR(block->w, h / 2, 1);
    r.Render(text, style);
    EXPECT_TRUE(log.ContainsError("sprite font Fonts/char_spin has no sprite 7"));
    EXPECT_TRUE(log.ContainsError("sprite font Fonts/other not found"));
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(InlineSprites, WithoutAResolverOnlyTheTextIsDrawn) {
    TextRenderer r(kRegularFont, kBoldFont);
    TextStyle style;
    SurfacePtr withSprite = r.Render(R"(x<sprite="char_spin" name="1">)", style);
    SurfacePtr plain = r.Render("x", style);
    ASSERT_TRUE(withSprite && plain);
    EXPECT_EQ(withSprite->w, plain->w);
}

TEST(InlineSprites, SceneTextDrawsTheGlyphSpritesAndGreysThem) {
    SpriteFont font;
    RenderScene scene;
    scene.renderer.SetSpriteFontResolver(font.Resolver());
    Node& label = scene.ui.AddChild("Prize");
    Text& text = label.AddText();
    text.SetString(R"(<sprite="char_spin" name="$"><sprite="char_spin" name="1">)");
    text.SetFontSize(160);  // 40 screen pixels
    text.SetOutline(2);     // sprites get none
    // The extra 4 widens the band counted below by two rows at the top and two at the bottom.
    int h = LineHeight(40) + 4;
    auto count = [&](SDL_Color c) {
        int n = 0;
        for (int y = 240 - h / 2; y < 240 + h / 2; ++y) {
            for (int x = 0; x < RenderScene::kWidth; ++x) {
                n += ColorNear(scene.Pixel(x, y), c) ? 1 : 0;
            }
        }
        return n;
    };
    scene.Draw();
    // The centred pair: "$" left of the centre, "1" right of it.
    EXPECT_TRUE(ColorNear(scene.Pixel(135 - 10, 240), kBlue));
    // If the line is 48 high, the pair is 72 wide and starts at 135 - 36 = 99, so "$" ends at 147
    // and "1" at 171. The samples at 125 and 155 then fall on either side of the seam.
    EXPECT_TRUE(ColorNear(scene.Pixel(135 + 20, 240), kRed));
    // The limits are loose: at a height of 48 "$" covers about 2304 pixels and "1" about 1152.
    EXPECT_GT(count(kBlue), 1000);
    EXPECT_GT(count(kRed), 500);
    text.SetGrey(true);
    scene.Draw();
    // Greyed sprites keep neither colour anywhere in the band, so both counts must drop to zero.
    EXPECT_EQ(count(kBlue) + count(kRed), 0);
}

}  // namespace
