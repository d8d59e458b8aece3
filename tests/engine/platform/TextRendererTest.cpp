/*
 * Checks text from markup string to screen pixels. ParseMarkup is compared with expected lines of
 * coloured spans, and Render is judged by the size and bytes of its surfaces and by how many fonts
 * stay open, which EndFrame trims. The scene tests place a Text on a node, call Draw and then scan
 * the picture for pixels that differ from the background. Their expected positions follow from the
 * fixture's two scales: four canvas pixels make one screen pixel, and one world unit makes 48,
 * both measured from the screen point (135, 240).
 */
#include "engine/platform/TextRenderer.h"

#include "tests/engine/platform/RenderFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace pm;
using namespace pm::test;

namespace {

constexpr Rgba kBase{1, 1, 1, 1};
constexpr Rgba kRedSpan{1, 0, 0, 1};

struct MarkupCase {
    const char* name;
    const char* text;
    std::vector<TextLine> lines;
};

// GoogleTest finds this overload by argument type and prints the case name on failure instead of
// the raw bytes of the struct.
void PrintTo(const MarkupCase& c, std::ostream* os) { *os << c.name; }

class Markup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(Markup, SplitsLinesAndColourSpans) {
    const MarkupCase& c = GetParam();
    EXPECT_EQ(TextRenderer::ParseMarkup(c.text, kBase), c.lines);
}

// In each expectation the outer list holds lines and the inner one holds spans. A closing tag
// returns to the enclosing colour, so the "d" of Nested is red again, and an open colour carries
// on over a line break. A tab becomes four spaces. Within noparse, tags are plain text, but the
// surrounding colour and the tab rule still apply. Neighbouring text of one colour merges, which
// is why NoParseKeepsTags expects a single red span.
INSTANTIATE_TEST_SUITE_P(
    Cases, Markup,
    ::testing::Values(MarkupCase{"Plain", "2048", {{{"2048", kBase}}}},
                      MarkupCase{"Span",
                                 "You must watch <color=#FF0000> 3</color> videos",
                                 {{{"You must watch ", kBase}, {" 3", kRedSpan}, {" videos", kBase}}}},
                      MarkupCase{"LowerCaseHexWithAlpha", "<color=#00ff0080>go", {{{"go", {0, 1, 0, 128 / 255.f}}}}},
                      MarkupCase{"Nested",
                                 "a<color=#FF0000>b<color=#0000FF>c</color>d</color>e",
                                 {{{"a", kBase}, {"b", kRedSpan}, {"c", {0, 0, 1, 1}}, {"d", kRedSpan}, {"e", kBase}}}},
                      MarkupCase{"UnknownTagIsText", "x<b>y</b>", {{{"x<b>y</b>", kBase}}}},
                      MarkupCase{"BadColourIsText", "<color=#12>z", {{{"<color=#12>z", kBase}}}},
                      MarkupCase{"StrayCloseIsText", "a</color>b", {{{"a</color>b", kBase}}}},
                      MarkupCase{"Lines",
                                 "one\n<color=#FF0000>two\nthree</color>",
                                 {{{"one", kBase}}, {{"two", kRedSpan}}, {{"three", kRedSpan}}}},
                      MarkupCase{"EmptyLineKept", "a\n\nb", {{{"a", kBase}}, {}, {{"b", kBase}}}},
                      MarkupCase{"TabWidens", "a\tb", {{{"a    b", kBase}}}},
                      MarkupCase{"NoParseKeepsTags",
                                 "<color=#FF0000>a<noparse><color=#0000FF>b</color>\tc</noparse>d</color>",
                                 {{{"a<color=#0000FF>b</color>    cd", kRedSpan}}}},
                      MarkupCase{"UnclosedNoParseRunsToTheEnd",
                                 "x<noparse><sprite=\"F\" name=\"c\">\ny",
                                 {{{"x<sprite=\"F\" name=\"c\">", kBase}}, {{"y", kBase}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever a player types comes back as the very same text, in the base colour, with no sprite.
TEST(Markup, LiteralTextIsDrawnAsItStands) {
    // The list includes a closing noparse tag because that is the text which would end a simple
    // noparse wrapper early and let the colour tag after it take effect.
    for (const char* typed : {"plain", "<color=#FF0000>red</color>", "a</color>b", "<sprite=\"Font\" name=\"c\">",
                              "<noparse>x</noparse>", "</noparse><color=#00FF00>", "<<>>", "<"}) {
        EXPECT_EQ(TextRenderer::ParseMarkup(TextRenderer::Literal(typed), kBase),
                  (std::vector<TextLine>{{{typed, kBase}}}))
            << typed;
        // Next to the game's own markup it stays text as well.
        EXPECT_EQ(TextRenderer::ParseMarkup("<color=#FF0000>" + TextRenderer::Literal(typed) + "</color>|", kBase),
                  (std::vector<TextLine>{{{typed, kRedSpan}, {"|", kBase}}}))
            << typed;
    }
}

TEST(Markup, SpanAlphaIsRelativeToTheBaseAlpha) {
    // The span's alpha 0x80 is 128/255, about 0.502, and times the base alpha 0.5 it gives 0.251.
    // The closing tag must bring back the plain 0.5.
    auto lines = TextRenderer::ParseMarkup("<color=#FF000080>x</color>y", {1, 1, 1, 0.5f});
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_NEAR(lines[0][0].color.a, 0.25f, 0.01f);
    EXPECT_NEAR(lines[0][1].color.a, 0.5f, 0.001f);
}

TEST(TextRendererFonts, MissingFontFileThrows) {
    EXPECT_THROW(TextRenderer("/nonexistent/font.ttf", kBoldFont), std::runtime_error);
}

struct BlockSize {
    int w, h;
};

// Render may return a null surface, as for an empty string, and this counts as a block of size 0 x
// 0.
BlockSize Measure(TextRenderer& r, const char* text, TextStyle style) {
    SurfacePtr s = r.Render(text, style);
    return s ? BlockSize{s->w, s->h} : BlockSize{0, 0};
}

TEST(TextRendererBlocks, LinesStackAndOutlineAndBoldWiden) {
    TextRenderer r(kRegularFont, kBoldFont);
    TextStyle style;
    style.pixelSize = 30;
    BlockSize one = Measure(r, "Wallet", style);
    BlockSize two = Measure(r, "Wallet\nCash", style);
    EXPECT_GT(one.w, 40);
    // The block is as wide as its widest line, and "Cash" is narrower than "Wallet", so the second
    // line adds height only.
    EXPECT_EQ(two.w, one.w);
    EXPECT_GT(two.h, one.h * 3 / 2);
    style.outline = 3;
    BlockSize outlined = Measure(r, "Wallet", style);
    // An outline of 3 adds 3 pixels on each of the four sides, so both width and height grow by 6.
    EXPECT_EQ(outlined.w, one.w + 6);
    EXPECT_EQ(outlined.h, one.h + 6);
    style.outline = 0;
    style.bold = true;
    EXPECT_GT(Measure(r, "Wallet", style).w, one.w);
    EXPECT_EQ(Measure(r, "", style).w, 0);
}

::testing::AssertionResult SamePixels(const SurfacePtr& a, const SurfacePtr& b) {
    if (!a || !b) return ::testing::AssertionFailure() << "a text drew nothing";
    if (a->w != b->w || a->h != b->h)
        return ::testing::AssertionFailure() << a->w << "x" << a->h << " against " << b->w << "x" << b->h;
    // Rows are compared one at a time because the pitch may be larger than the visible width and
    // differ between the surfaces; padding bytes must not decide the result. The row length
    // assumes 4 bytes per pixel.
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<uint8_t*>(a->pixels) + y * a->pitch,
                        static_cast<uint8_t*>(b->pixels) + y * b->pitch, static_cast<size_t>(a->w) * 4) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

TEST(TextRendererBlocks, SizesShareOneOpenFontAndUnusedFontsAreClosed) {
    TextRenderer r(kRegularFont, kBoldFont);
    TextStyle style;
    for (int size = 10; size < 20; ++size) {
        style.pixelSize = size;
        r.Render("9", style);
    }
    // Ten sizes went through the same font, so size alone does not open another one. A different
    // outline does, as the count of 2 below shows.
    EXPECT_EQ(r.OpenFontCount(), 1u);
    style.outline = 2;
    r.Render("9", style);
    EXPECT_EQ(r.OpenFontCount(), 2u);
    // No text is rendered during these frames, so both fonts go unused long enough to be closed.
    for (int frame = 0; frame < 200; ++frame) r.EndFrame();
    EXPECT_EQ(r.OpenFontCount(), 0u);
}

TEST(TextRendererBlocks, AResizedFontDrawsAsAFreshlyOpenedOne) {
    TextStyle style;
    style.pixelSize = 23;
    style.outline = 2;
    TextRenderer fresh(kRegularFont, kBoldFont);
    SurfacePtr expected = fresh.Render("Wallet 9", style);
    TextRenderer resized(kRegularFont, kBoldFont);
    // The outline stays at 2 so that these sizes reuse one font. Going up, down and back to 23
    // would reveal any state left over from an earlier size as a pixel difference against the
    // fresh renderer.
    for (int size : {60, 11, 37}) {
        style.pixelSize = size;
        resized.Render("Wallet 9", style);
    }
    style.pixelSize = 23;
    EXPECT_TRUE(SamePixels(resized.Render("Wallet 9", style), expected));
}

TEST(TextRendererBlocks, OpenFontsAreCappedWithoutClosingTheLastFramesOnes) {
    TextRenderer r(kRegularFont, kBoldFont);
    TextStyle style;
    style.pixelSize = 12;
    SurfacePtr before = r.Render("Wallet 9", style);
    ASSERT_TRUE(before);
    // One frame of many outlines keeps them all: they were just used.
    for (int outline = 1; outline <= 20; ++outline) {
        style.outline = outline;
        r.Render("9", style);
    }
    r.EndFrame();
    // Outline 0 from the first Render plus outlines 1 to 20 make 21 fonts. All were used in the
    // frame that just ended, so the cap does not touch them.
    EXPECT_EQ(r.OpenFontCount(), 21u);
    style.outline = 0;
    style.bold = true;
    r.Render("9", style);
    r.EndFrame();
    // Only the bold font was used in this second frame, so the 21 older ones may now be closed.
    // With the bold one there were 22, and EndFrame brings them down to 8.
    EXPECT_EQ(r.OpenFontCount(), 8u);
    // A font closed on the way opens again and draws the same pixels.
    style.bold = false;
    style.pixelSize = 12;
    EXPECT_TRUE(SamePixels(r.Render("Wallet 9", style), before));
}

// Text drawn through the scene renderer.
struct Ink {
    int count = 0;
    int red = 0;
    // The limits start out reversed, so the first inked pixel replaces all four. With no ink they
    // stay that way and their middle means nothing, so look at count before trusting a position.
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
};

// The right and bottom edges of the box are exclusive, while the limits returned are the
// coordinates of inked pixels and thus inclusive.
Ink InkAround(const RenderScene& scene, SDL_Rect box) {
    Ink ink;
    for (int y = box.y; y < box.y + box.h; ++y) {
        for (int x = box.x; x < box.x + box.w; ++x) {
            SDL_Color p = scene.Pixel(x, y);
            // Differences of the three channels are added up, and a sum below 16 still counts as
            // background, so very faint glyph edges do not widen the measured ink.
            if (std::abs(p.r - kBackground.r) + std::abs(p.g - kBackground.g) + std::abs(p.b - kBackground.b) < 16)
                continue;
            ++ink.count;
            // White text fails this test through its green and blue channels, so only strongly red
            // pixels are counted.
            if (p.r > 180 && p.g < 80 && p.b < 80) ++ink.red;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
        }
    }
    return ink;
}

constexpr SDL_Rect kWholeScreen{0, 0, RenderScene::kWidth, RenderScene::kHeight};

struct TextColourCase {
    const char* name;
    const char* text;
    int outline;
    bool expectRed;
    bool rightHalfInked;  // false when the second word is invisible
};

void PrintTo(const TextColourCase& c, std::ostream* os) { *os << c.name; }

class TextColours : public ::testing::TestWithParam<TextColourCase> {};

TEST_P(TextColours, SpansAndOutlinesPaintRedOnlyWhenAsked) {
    const TextColourCase& c = GetParam();
    RenderScene scene;
    Node& label = scene.ui.AddChild("Label");
    Text& text = label.AddText();
    text.SetString(c.text);
    text.SetFontSize(120);  // 30 screen pixels
    text.SetOutline(c.outline);
    text.SetOutlineColor({1, 0, 0, 1});
    scene.Draw();
    Ink ink = InkAround(scene, kWholeScreen);
    EXPECT_GT(ink.count, 100);
    // The threshold of 10 keeps a few stray pixels from deciding the case; both sides are
    // booleans, so the check also fails when red shows up unasked.
    EXPECT_EQ(ink.red > 10, c.expectRed) << ink.red << " red pixels";
    // Everything lies near the label's position, centred on it; an invisible span still takes its room.
    EXPECT_GT(ink.minY, 240 - 30);
    EXPECT_LT(ink.maxY, 240 + 30);
    // Ink must begin more than 30 pixels left of the centre, which shows that the whole string was
    // centred, the invisible word included.
    EXPECT_LT(ink.minX, 135 - 30);
    if (c.rightHalfInked) {
        EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 135, 4);
    } else {
        // Centred on its own, "Get" would reach past 135. It ends before that because the
        // transparent "cash" still takes up the right part of the line.
        EXPECT_LT(ink.maxX, 135);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextColours,
                         ::testing::Values(TextColourCase{"Plain", "Get cash", 0, false, true},
                                           TextColourCase{"RedSpan", "Get <color=#FF0000>cash</color>", 0, true, true},
                                           TextColourCase{"TransparentSpan", "Get <color=#FF000000>cash</color>", 0,
                                                          false, false},
                                           TextColourCase{"RedOutline", "Get cash", 2, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AlignCase {
    const char* name;
    TextAlign align;
};

void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, AlignsAroundTheNodePosition) {
    RenderScene scene;
    Node& label = scene.ui.AddChild("Label");
    // 200 canvas pixels up are 50 screen pixels, and screen y grows downwards: 240 - 50 = 190.
    label.SetPosition({0, 200, 0});  // screen y 190
    Text& text = label.AddText();
    text.SetString("Level 12");
    text.SetFontSize(100);
    text.SetAlign(GetParam().align);
    scene.Draw();
    Ink ink = InkAround(scene, kWholeScreen);
    ASSERT_GT(ink.count, 50);
    EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, 190, 5);
    switch (GetParam().align) {
        case TextAlign::Left:
            // Left-aligned text starts at the node's x and may begin up to 5 pixels later, since a
            // glyph can have a little empty space before its ink. The right-aligned case mirrors
            // this.
            EXPECT_GE(ink.minX, 135);
            EXPECT_LE(ink.minX, 140);
            break;
        case TextAlign::Right:
            EXPECT_LE(ink.maxX, 135);
            EXPECT_GE(ink.maxX, 130);
            break;
        case TextAlign::Center:
            EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 135, 3);
            break;
    }
}

// The three alignments run through every TEST_P of this suite, including the one defined further
// down.
INSTANTIATE_TEST_SUITE_P(Cases, TextAlignment,
                         ::testing::Values(AlignCase{"Left", TextAlign::Left}, AlignCase{"Center", TextAlign::Center},
                                           AlignCase{"Right", TextAlign::Right}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TextAlignment, AlignsInsideTheNodeRectangle) {
    RenderScene scene;
    // 400 x 200 canvas pixels with the pivot at the bottom left: screen x 135..235, y 190..240.
    Node& label = scene.ui.AddChild("Label");
    label.SetSize({400, 200});
    label.SetPivot({0, 0});
    Text& text = label.AddText();
    text.SetString("Wallet");
    text.SetFontSize(80);
    text.SetAlign(GetParam().align);
    scene.Draw();
    Ink ink = InkAround(scene, kWholeScreen);
    ASSERT_GT(ink.count, 50);
    // The text is centred vertically in the rectangle whatever the alignment: the middle of 190
    // and 240 is 215. Horizontally the edges are 135 and 235, with the middle at 185.
    EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, 215, 5);
    switch (GetParam().align) {
        case TextAlign::Left:
            EXPECT_NEAR(ink.minX, 135, 3);
            break;
        case TextAlign::Right:
            EXPECT_NEAR(ink.maxX, 235, 3);
            break;
        case TextAlign::Center:
            EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 185, 3);
            break;
    }
}

TEST(SceneText, WorldTextScalesWithTheCameraAndNode) {
    RenderScene scene;
    Node& tile = scene.world.AddChild("Tile");
    // One unit left is 135 - 48 = 87, and two units up are 240 - 96 = 144.
    tile.SetPosition({-1, 2, 0});  // screen (87, 144)
    Node& number = tile.AddChild("Text");
    number.SetScale({0.1f, 0.1f, 1});
    number.AddText().SetString("64");
    // Size 10 times the node's scale of 0.1 gives the one unit.
    number.GetText()->SetFontSize(10);  // one world unit: 48 screen pixels
    scene.Draw();
    Ink big = InkAround(scene, kWholeScreen);
    EXPECT_NEAR((big.minX + big.maxX) / 2.0, 87, 3);
    EXPECT_NEAR((big.minY + big.maxY) / 2.0, 144, 6);
    // Only the parent is scaled, so the text shrinks just if the scale is passed down to the
    // child. The second Draw must also replace the first picture, or the old, wider ink would
    // still be measured.
    tile.SetScale({0.5f, 0.5f, 1});
    scene.Draw();
    Ink small = InkAround(scene, kWholeScreen);
    // Widths are compared rather than positions, with 3 pixels of slack because glyphs drawn at
    // half the size do not round to exactly half the width.
    EXPECT_NEAR(small.maxX - small.minX, (big.maxX - big.minX) / 2.0, 3);
}

}  // namespace
