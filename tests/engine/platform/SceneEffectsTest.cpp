// Nine-slice sprites, grey-scale graphics and scroll view clipping, drawn through the scene renderer.
#include "engine/assets/AssetLoader.h"
#include "engine/platform/SceneRenderer.h"

#include "tests/engine/platform/RenderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace pm;
using namespace pm::test;

namespace {

constexpr int kFramesPerCheck = 2;  // a transient face, then the cached one

// 30 x 30 with 10 px borders: checkered corners of four colour pairs, stripes across the edges (rows on
// the top and bottom edges, columns on the left and right ones) and a white centre.
constexpr int kArt = 30, kBorder = 10;

SDL_Color Checker(int x, int y, SDL_Color a, SDL_Color b) { return (x + y) % 2 == 0 ? a : b; }

SDL_Color SlicedArt(int x, int y) {
    bool left = x < kBorder, right = x >= kArt - kBorder, top = y < kBorder, bottom = y >= kArt - kBorder;
    if (top && left) return Checker(x, y, kRed, kGreen);
    if (top && right) return Checker(x, y, kBlue, kWhite);
    if (bottom && left) return Checker(x, y, kYellow, kRed);
    if (bottom && right) return Checker(x, y, kGreen, kBlue);
    if (top || bottom) return y % 2 == 0 ? kBlue : kYellow;
    if (left || right) return x % 2 == 0 ? kBlue : kYellow;
    return kWhite;
}

// The art drawn at 100 x 60 screen pixels centred on the screen: x 85..185, y 210..270.
constexpr SDL_Rect kDrawn{85, 210, 100, 60};

struct SliceCase {
    const char* name;
    bool world;
    bool flipX;
};

void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.name; }

// A 100 x 60 pixel sprite of the art, in the UI (scaled so a node unit is a screen pixel) or in the
// world (48 pixels per unit, so a source pixel at 48 per unit is a screen pixel too).
Sprite& PlaceArt(RenderScene& scene, bool world) {
    auto art = MakeTexture(kArt, kArt, SlicedArt);
    if (world) {
        Node& n = scene.world.AddChild("Sliced");
        Sprite& s = n.AddSprite();
        s.SetFrame(WholeFrame(art, 48));
        s.SetSize({kDrawn.w / 48.f, kDrawn.h / 48.f});
        return s;
    }
    Node& n = scene.UISprite(scene.ui, "Sliced", art, {static_cast<float>(kDrawn.w), static_cast<float>(kDrawn.h)});
    n.SetScale({4, 4, 1});  // the canvas is drawn at a quarter
    return *n.GetSprite();
}

// Pixels of the four corners that differ from the art (mirrored when flipped).
int CornerMismatches(const RenderScene& scene, bool flipX) {
    int mismatches = 0;
    for (int j = 0; j < kBorder; ++j) {
        for (int i = 0; i < kBorder; ++i) {
            struct {
                int screenX, screenY, artX, artY;
            } corners[] = {
                {kDrawn.x + i, kDrawn.y + j, i, j},
                {kDrawn.x + kDrawn.w - kBorder + i, kDrawn.y + j, kArt - kBorder + i, j},
                {kDrawn.x + i, kDrawn.y + kDrawn.h - kBorder + j, i, kArt - kBorder + j},
                {kDrawn.x + kDrawn.w - kBorder + i, kDrawn.y + kDrawn.h - kBorder + j, kArt - kBorder + i,
                 kArt - kBorder + j},
            };
            for (auto& c : corners) {
                int artX = flipX ? kArt - 1 - c.artX : c.artX;
                if (!ColorNear(scene.Pixel(c.screenX, c.screenY), SlicedArt(artX, c.artY))) ++mismatches;
            }
        }
    }
    return mismatches;
}

class NineSlice : public ::testing::TestWithParam<SliceCase> {};

TEST_P(NineSlice, CornersKeepTheirPixelsAndEdgesStretchAlongOnly) {
    const SliceCase& c = GetParam();
    RenderScene scene;
    Sprite& sprite = PlaceArt(scene, c.world);
    sprite.SetBorder({kBorder, kBorder, kBorder, kBorder});
    sprite.SetFlipX(c.flipX);
    for (int frame = 0; frame < kFramesPerCheck; ++frame) {
        scene.Draw();
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(CornerMismatches(scene, c.flipX), 0);
        // The top edge keeps its rows, the left edge its columns; the centre stretches both ways.
        int midX = kDrawn.x + kDrawn.w / 2, midY = kDrawn.y + kDrawn.h / 2;
        for (int k = 0; k < kBorder; ++k) {
            EXPECT_TRUE(ColorNear(scene.Pixel(midX, kDrawn.y + k), k % 2 == 0 ? kBlue : kYellow)) << k;
            int column = c.flipX ? kBorder - 1 - k : k;
            EXPECT_TRUE(ColorNear(scene.Pixel(kDrawn.x + k, midY), column % 2 == 0 ? kBlue : kYellow)) << k;
        }
        EXPECT_TRUE(ColorNear(scene.Pixel(midX, midY), kWhite));
        EXPECT_TRUE(ColorNear(scene.Pixel(kDrawn.x - 1, midY), kBackground));
        EXPECT_TRUE(ColorNear(scene.Pixel(kDrawn.x + kDrawn.w, midY), kBackground));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NineSlice,
                         ::testing::Values(SliceCase{"UI", false, false}, SliceCase{"UIFlipped", false, true},
                                           SliceCase{"World", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NineSlice, WithoutBorderTheCornersStretch) {
    RenderScene scene;
    PlaceArt(scene, false);
    for (int frame = 0; frame < kFramesPerCheck; ++frame) {
        scene.Draw();
        EXPECT_GT(CornerMismatches(scene, false), 100);
    }
}

TEST(NineSlice, BordersShrinkAlikeWhenTheSizeCannotHoldThem) {
    RenderScene scene;
    Sprite& sprite = PlaceArt(scene, false);
    sprite.SetBorder({kBorder, kBorder, kBorder, kBorder});
    scene.ui.FindDeep("Sliced")->SetSize({10, 60});  // room for 5 pixels of each side: x 130..140
    scene.Draw();
    scene.Draw();
    // Along the top the left half shows the red and green corner (no blue), the right half the blue and
    // white one (all blue).
    for (int y = kDrawn.y; y < kDrawn.y + kBorder; ++y) {
        for (int x = 130; x < 135; ++x) EXPECT_LT(scene.Pixel(x, y).b, 10) << x << "," << y;
        for (int x = 135; x < 140; ++x) EXPECT_GT(scene.Pixel(x, y).b, 245) << x << "," << y;
    }
    EXPECT_TRUE(ColorNear(scene.Pixel(129, 240), kBackground));
    EXPECT_TRUE(ColorNear(scene.Pixel(140, 240), kBackground));
}

TEST(NineSlice, BoardOutlineArtKeepsItsCorners) {
    auto assets = std::filesystem::path(PM_BINARY_DIR) / "assets";
    if (!std::filesystem::exists(assets / "Sprites/board_outline.png")) GTEST_SKIP() << "assets not built";
    AssetLoader loader(assets, nullptr);
    SpriteFrame art = loader.LoadSprite("Sprites/board_outline");
    ASSERT_EQ(art.texture->Width(), 144);
    ASSERT_EQ(art.texture->Height(), 144);
    RenderScene scene;
    // 250 x 200 screen pixels centred: x 10..260, y 140..340.
    Node& n = scene.ui.AddChild("Outline");
    n.SetSize({250, 200});
    n.SetScale({4, 4, 1});
    Sprite& sprite = n.AddSprite();
    sprite.SetFrame(art);
    sprite.SetBorder({48, 48, 48, 48});
    scene.Draw();
    scene.Draw();
    SDL_Surface* src = art.texture->Surface();
    auto expected = [&](int x, int y) {
        const auto* p = static_cast<const Uint8*>(src->pixels) + y * src->pitch + x * 4;
        float a = p[3] / 255.f;
        auto mix = [&](Uint8 c, Uint8 bg) { return static_cast<Uint8>(c * a + bg * (1 - a) + 0.5f); };
        return SDL_Color{mix(p[0], kBackground.r), mix(p[1], kBackground.g), mix(p[2], kBackground.b), 255};
    };
    int mismatches = 0;
    for (int j = 0; j < 48; ++j) {
        for (int i = 0; i < 48; ++i) {
            if (!ColorNear(scene.Pixel(10 + i, 140 + j), expected(i, j), 4)) ++mismatches;
            if (!ColorNear(scene.Pixel(260 - 48 + i, 340 - 48 + j), expected(96 + i, 96 + j), 4)) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Grey: the luminance of red is 77 of 255.
constexpr SDL_Color kRedGrey{77, 77, 77, 255};

enum class GreyTarget { TexturedSprite, TintedSprite, ColourRect, FilledImage };

struct GreyCase {
    const char* name;
    GreyTarget target;
};

void PrintTo(const GreyCase& c, std::ostream* os) { *os << c.name; }

class GreyScale : public ::testing::TestWithParam<GreyCase> {};

TEST_P(GreyScale, RedTurnsGreyAndBackWhenSwitchedOff) {
    RenderScene scene;
    Node& n = scene.ui.AddChild("Graphic");
    n.SetSize({200, 200});
    Graphic* graphic = nullptr;
    switch (GetParam().target) {
        case GreyTarget::TexturedSprite:
            n.AddSprite().SetFrame(WholeFrame(SolidTexture(8, 8, kRed)));
            graphic = n.GetSprite();
            break;
        case GreyTarget::TintedSprite:
            n.AddSprite().SetFrame(WholeFrame(SolidTexture(8, 8, kWhite)));
            n.GetSprite()->SetColor({1, 0, 0, 1});
            graphic = n.GetSprite();
            break;
        case GreyTarget::ColourRect:
            n.AddSprite().SetColor({1, 0, 0, 1});
            graphic = n.GetSprite();
            break;
        case GreyTarget::FilledImage:
            n.AddFilledImage().SetFrame(WholeFrame(SolidTexture(8, 8, kRed)));
            n.GetFilledImage()->SetFillAmount(0.5f);
            graphic = n.GetFilledImage();
            break;
    }
    graphic->SetGrey(true);
    for (int frame = 0; frame < kFramesPerCheck; ++frame) {
        scene.Draw();
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_TRUE(ColorNear(scene.Pixel(130, 240), kRedGrey));
    }
    graphic->SetGrey(false);
    scene.Draw();
    EXPECT_TRUE(ColorNear(scene.Pixel(130, 240), kRed));
}

INSTANTIATE_TEST_SUITE_P(Cases, GreyScale,
                         ::testing::Values(GreyCase{"TexturedSprite", GreyTarget::TexturedSprite},
                                           GreyCase{"TintedSprite", GreyTarget::TintedSprite},
                                           GreyCase{"ColourRect", GreyTarget::ColourRect},
                                           GreyCase{"FilledImage", GreyTarget::FilledImage}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GreyScale, GreyTextHasNoColourLeft) {
    RenderScene scene;
    Node& label = scene.ui.AddChild("Label");
    Text& text = label.AddText();
    text.SetString("<color=#00FF00>Cash</color> out");
    text.SetColor({1, 0, 0, 1});
    text.SetFontSize(120);
    auto colourful = [&] {
        int count = 0, inked = 0;
        for (int y = 200; y < 280; ++y) {
            for (int x = 0; x < RenderScene::kWidth; ++x) {
                SDL_Color p = scene.Pixel(x, y);
                if (std::abs(p.r - p.g) > 40 || std::abs(p.g - p.b) > 40) ++count;
                if (!ColorNear(p, kBackground, 16)) ++inked;
            }
        }
        return std::pair{count, inked};
    };
    scene.Draw();
    auto [before, inkedBefore] = colourful();
    EXPECT_GT(before, 100);
    text.SetGrey(true);
    scene.Draw();
    auto [after, inkedAfter] = colourful();
    EXPECT_EQ(after, 0);
    EXPECT_GT(inkedAfter, inkedBefore / 2);
}

// A 400 x 400 canvas view (100 x 100 screen pixels, x 85..185, y 190..290) over a red content three
// views tall whose top is at the view's top.
struct ScrollScene {
    RenderScene scene;
    Node& view = scene.ui.AddChild("List");
    Node* content = nullptr;

    ScrollScene() {
        view.SetSize({400, 400});
        view.AddScrollView();
        Node& c = scene.UISprite(view, "Content", SolidTexture(4, 4, kRed), {400, 1200});
        c.SetAnchor({0.5f, 1});
        c.SetPivot({0.5f, 1});
        content = &c;
    }
};

TEST(ScrollViewDrawing, ContentIsClippedToTheViewAndMovesWithItsPosition) {
    ScrollScene s;
    // A row drawn above everything else, still clipped with its content.
    Node& row = s.scene.UISprite(*s.content, "Row", SolidTexture(4, 4, kGreen), {400, 100}, {0, -50});
    row.SetAnchor({0.5f, 1});
    row.SetSortingOrder(10);
    // A sibling of the content is not clipped.
    s.scene.UISprite(s.view, "Badge", SolidTexture(4, 4, kBlue), {40, 40}, {0, 260});
    s.scene.Draw();
    EXPECT_TRUE(ColorNear(s.scene.Pixel(135, 192), kGreen));
    EXPECT_TRUE(ColorNear(s.scene.Pixel(135, 240), kRed));
    EXPECT_TRUE(ColorNear(s.scene.Pixel(135, 288), kRed));
    EXPECT_TRUE(ColorNear(s.scene.Pixel(135, 292), kBackground));  // content below the view
    EXPECT_TRUE(ColorNear(s.scene.Pixel(135, 175), kBlue));
    // Scrolled by 200 canvas units: the row has left the view, the content still fills it.
    s.content->SetPosition({s.content->Position().x, 200, s.content->Position().z});
    s.scene.Draw();
    EXPECT_TRUE(ColorNear(s.scene.Pixel(135, 192), kRed));
    EXPECT_TRUE(ColorNear(s.scene.Pixel(135, 186), kBackground));
    EXPECT_TRUE(ColorNear(s.scene.Pixel(135, 288), kRed));
    EXPECT_TRUE(ColorNear(s.scene.Pixel(135, 293), kBackground));
}

TEST(ScrollViewDrawing, NestedViewsClipToBothRects) {
    ScrollScene s;
    Node& inner = s.content->AddChild("Inner");
    inner.SetSize({200, 800});
    inner.SetAnchor({0.5f, 1});
    inner.SetPivot({0.5f, 1});
    inner.SetPosition({200, 0, 0});  // canvas x 100..300: half outside the outer view
    inner.AddScrollView();
    s.scene.UISprite(inner, "Content", SolidTexture(4, 4, kYellow), {200, 800});
    s.scene.Draw();
    EXPECT_TRUE(ColorNear(s.scene.Pixel(183, 240), kYellow));
    EXPECT_TRUE(ColorNear(s.scene.Pixel(187, 240), kBackground));
    EXPECT_TRUE(ColorNear(s.scene.Pixel(170, 240), kYellow));
}

}  // namespace
