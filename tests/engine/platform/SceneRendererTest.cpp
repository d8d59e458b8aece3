/*
 * Draws small scenes through the renderer and checks two things: the colours that land on known
 * screen pixels, and how many rasters and faces the renderer keeps in its caches. A test builds
 * its own RenderScene, hangs nodes under the world or the UI root, calls Draw and then reads Pixel
 * and Stats, so no state passes between tests. Changes to a node show up in the pixels after the
 * next Draw. The number of draws matters as well, because the caches decide by repeated frames
 * what to keep. The expected positions rest on a screen centre of (135, 240), 48 pixels to a world
 * unit unless the camera zooms, and four canvas units to a pixel.
 */
#include "engine/platform/SceneCaches.h"
#include "engine/platform/SceneRenderer.h"

#include "tests/engine/platform/RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace pm;
using namespace pm::test;

namespace {

// The first frame draws scaled from the source texture, the second from the face cached at drawn size:
// every pixel check runs on both.
constexpr int kFramesPerCheck = 2;

// A camera, a one-unit sprite and the rect it should cover. With OffCentre the sprite's centre is
// at x = 135 + 2 * 48 = 231 and y = 240 - 1 * 48 = 192, since world y grows upwards and screen y
// downwards; half of 48 off both gives the corner (207, 168).
struct WorldCase {
    const char* name;
    Vec3 cameraPosition;
    float orthographicSize;
    Vec3 position;
    float scale;
    Vec2 pivot;
    SDL_Rect expected;  // screen pixels covered
};

// GoogleTest finds this overload by argument lookup and prints the case name on failure; without
// it the struct would be dumped as raw bytes.
void PrintTo(const WorldCase& c, std::ostream* os) { *os << c.name; }

// The fixture carries just the parameter; the scene is built inside the test body so that a case
// starts with empty caches.
class WorldSpritePlacement : public ::testing::TestWithParam<WorldCase> {};

TEST_P(WorldSpritePlacement, RedSpriteCoversExpectedPixels) {
    const WorldCase& c = GetParam();
    RenderScene scene;
    scene.camera.position = c.cameraPosition;
    scene.camera.orthographicSize = c.orthographicSize;
    Node& tile = scene.world.AddChild("Tile");
    tile.SetPosition(c.position);
    tile.SetScale({c.scale, c.scale, 1});
    Sprite& sprite = tile.AddSprite();
    SpriteFrame red = WholeFrame(SolidTexture(10, 10, kRed), 10);  // one world unit
    // The pivot belongs to the frame, so it has to be set on this copy before the frame is handed
    // to the sprite.
    red.pivot = c.pivot;
    sprite.SetFrame(red);
    const SDL_Rect& r = c.expected;
    for (int frame = 0; frame < kFramesPerCheck; ++frame) {
        scene.Draw();
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The inside probes sit one pixel in from the corners and the outside probes leave one
        // pixel free beside the edge, so a one-pixel rounding difference at the border does not
        // fail the test.
        EXPECT_TRUE(ColorNear(scene.Pixel(r.x + 1, r.y + 1), kRed));
        EXPECT_TRUE(ColorNear(scene.Pixel(r.x + r.w - 2, r.y + r.h - 2), kRed));
        EXPECT_TRUE(ColorNear(scene.Pixel(r.x - 2, r.y + r.h / 2), kBackground));
        EXPECT_TRUE(ColorNear(scene.Pixel(r.x + r.w + 1, r.y + r.h / 2), kBackground));
        EXPECT_TRUE(ColorNear(scene.Pixel(r.x + r.w / 2, r.y - 2), kBackground));
        EXPECT_TRUE(ColorNear(scene.Pixel(r.x + r.w / 2, r.y + r.h + 1), kBackground));
    }
    // A 10 pixel source drawn at 48 pixels differs from its source, so the second frame leaves one
    // cached face behind.
    EXPECT_EQ(scene.renderer.Stats().faces, 1u);
}

// ZoomedAndScaled halves the orthographic size, which doubles a unit to 96 pixels, and the scale
// of 0.5 brings the sprite back to 48. BottomLeftPivot puts the sprite's lower left corner on the
// screen centre, so it spans y 192 to 240. The names become part of the test names and must stay
// unique, made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldSpritePlacement,
    ::testing::Values(WorldCase{"OffCentre", {0, 0, 0}, 5, {2, 1, 0}, 1, {0.5f, 0.5f}, {207, 168, 48, 48}},
                      WorldCase{"CameraMoved", {1, -1, 0}, 5, {2, 1, 0}, 1, {0.5f, 0.5f}, {159, 120, 48, 48}},
                      WorldCase{"ZoomedAndScaled", {0, 0, 0}, 2.5f, {0, 0, 0}, 0.5f, {0.5f, 0.5f}, {111, 216, 48, 48}},
                      WorldCase{"BottomLeftPivot", {0, 0, 0}, 5, {0, 0, 0}, 1, {0, 0}, {135, 192, 48, 48}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneRenderer, QuarterTurnStandsAWideSpriteUp) {
    RenderScene scene;
    Node& bar = scene.world.AddChild("Bar");
    // The x and y angles are written back as they were, so that the turn is about z alone.
    bar.SetRotation({bar.Rotation().x, bar.Rotation().y, 90});
    Sprite& sprite = bar.AddSprite();
    sprite.SetFrame(WholeFrame(SolidTexture(20, 10, kRed), 10));  // 2 x 1 units, 96 x 48 pixels
    for (int frame = 0; frame < kFramesPerCheck; ++frame) {
        scene.Draw();
        // Turned, the bar covers 48 x 96 pixels: 40 pixels above and below the centre is inside
        // its half height of 48, and 40 to the sides is beyond its half width of 24. Left lying
        // down, it would fail all four probes.
        EXPECT_TRUE(ColorNear(scene.Pixel(135, 240 - 40), kRed));
        EXPECT_TRUE(ColorNear(scene.Pixel(135, 240 + 40), kRed));
        EXPECT_TRUE(ColorNear(scene.Pixel(135 - 40, 240), kBackground));
        EXPECT_TRUE(ColorNear(scene.Pixel(135 + 40, 240), kBackground));
    }
}

// Three opacity factors and the blue value their product should leave on screen.
struct AlphaCase {
    const char* name;
    float outerGroup;
    float innerGroup;
    float colorAlpha;
    Uint8 expectedBlue;
};

void PrintTo(const AlphaCase& c, std::ostream* os) { *os << c.name; }

class UIOpacity : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(UIOpacity, CanvasGroupsAndColourAlphaMultiply) {
    const AlphaCase& c = GetParam();
    RenderScene scene;
    Node& panel = scene.ui.AddChild("Panel");
    // The group sits on the parent, which draws nothing itself, so its alpha can reach the pixels
    // just through the child.
    panel.AddCanvasGroup().SetAlpha(c.outerGroup);
    Node& icon = scene.UISprite(panel, "Icon", SolidTexture(8, 8, kWhite), {200, 200});
    icon.AddCanvasGroup().SetAlpha(c.innerGroup);
    // White times this colour is pure blue, so red and green fade towards 0 while blue rises
    // towards 255.
    icon.GetSprite()->SetColor({0, 0, 1, c.colorAlpha});
    // Over the background the blue channel blends from 40 towards 255.
    for (int frame = 0; frame < kFramesPerCheck; ++frame) {
        scene.Draw();
        SDL_Color p = scene.Pixel(135, 240);
        float a = c.outerGroup * c.innerGroup * c.colorAlpha;
        // Red and green are computed here, while blue comes from the table as a value worked out
        // by hand, so a mistake in this formula cannot hide a wrong blend. Adding 0.5 before the
        // cast rounds to the nearest value.
        SDL_Color expected{static_cast<Uint8>(kBackground.r * (1 - a) + 0.5f),
                           static_cast<Uint8>(kBackground.g * (1 - a) + 0.5f), c.expectedBlue, 255};
        EXPECT_TRUE(ColorNear(p, expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UIOpacity,
                         ::testing::Values(AlphaCase{"Opaque", 1, 1, 1, 255}, AlphaCase{"HalfGroup", 0.5f, 1, 1, 148},
                                           AlphaCase{"NestedHalves", 0.5f, 0.5f, 1, 94},
                                           AlphaCase{"GroupAndColour", 0.5f, 1, 0.5f, 94},
                                           AlphaCase{"Invisible", 0, 1, 1, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// A combination of sprite flips, node scale and rotation, told apart by the one quarter that ends
// up at the top left.
struct FlipCase {
    const char* name;
    bool flipX, flipY;
    Vec3 scale;
    Vec3 rotation;
    SDL_Color topLeft;  // what shows in the top-left quarter of the drawn rect
};

void PrintTo(const FlipCase& c, std::ostream* os) { *os << c.name; }

class Mirroring : public ::testing::TestWithParam<FlipCase> {};

TEST_P(Mirroring, QuartersLandWhereTheFlipsPutThem) {
    const FlipCase& c = GetParam();
    RenderScene scene;
    // Quarters: top left red, top right green, bottom left blue, bottom right white.
    auto quarters = MakeTexture(20, 20, [](int x, int y) {
        // Four different colours make the top left quarter enough to tell the unchanged picture,
        // both mirrorings and the half turn from one another.
        if (y < 10) return x < 10 ? kRed : kGreen;
        return x < 10 ? kBlue : kWhite;
    });
    Node& n = scene.UISprite(scene.ui, "Quarters", quarters, {400, 400});
    n.SetScale(c.scale);
    n.SetRotation(c.rotation);
    n.GetSprite()->SetFlipX(c.flipX);
    n.GetSprite()->SetFlipY(c.flipY);
    // The rect spans 85..185 x 190..290 on screen.
    for (int frame = 0; frame < kFramesPerCheck; ++frame) {
        scene.Draw();
        SCOPED_TRACE("frame " + std::to_string(frame));
        // This point is 20 pixels in from the left and top of the drawn rect, well inside its top
        // left quarter.
        EXPECT_TRUE(ColorNear(scene.Pixel(105, 210), c.topLeft));
        // Five pixels left of the rect: mirroring and half turns happen about the centre and must
        // not shift the picture.
        EXPECT_TRUE(ColorNear(scene.Pixel(80, 240), kBackground));
    }
}

// A half turn about y shows the picture mirrored rather than hiding its back, so it matches FlipX.
// A half turn about z swaps both axes and brings the white quarter from the bottom right. In the
// last case the flip and the negative scale cancel out.
INSTANTIATE_TEST_SUITE_P(Cases, Mirroring,
                         ::testing::Values(FlipCase{"None", false, false, {1, 1, 1}, {0, 0, 0}, kRed},
                                           FlipCase{"FlipX", true, false, {1, 1, 1}, {0, 0, 0}, kGreen},
                                           FlipCase{"FlipY", false, true, {1, 1, 1}, {0, 0, 0}, kBlue},
                                           FlipCase{"NegativeScaleX", false, false, {-1, 1, 1}, {0, 0, 0}, kGreen},
                                           FlipCase{"NegativeScaleY", false, false, {1, -1, 1}, {0, 0, 0}, kBlue},
                                           FlipCase{"HalfTurnAboutY", false, false, {1, 1, 1}, {0, 180, 0}, kGreen},
                                           FlipCase{"HalfTurnAboutZ", false, false, {1, 1, 1}, {0, 0, 180}, kWhite},
                                           FlipCase{"FlipUndoneByScale", true, false, {-1, 1, 1}, {0, 0, 0}, kRed}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fill setting with screen points that must show the image and points that must show the
// background. The direction is set in all the cases, though it makes a difference just for the
// radial ones.
struct FillCase {
    const char* name;
    FillMethod method;
    float amount;
    bool clockwise;
    std::vector<std::pair<int, int>> filled;
    std::vector<std::pair<int, int>> empty;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class Fills : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fills, OnlyTheFilledPartIsDrawn) {
    const FillCase& c = GetParam();
    RenderScene scene;
    // 400 x 400 canvas pixels: 85..185 x 190..290 on screen.
    Node& bar = scene.ui.AddChild("Fill");
    bar.SetSize({400, 400});
    FilledImage& image = bar.AddFilledImage();
    image.SetFrame(WholeFrame(SolidTexture(10, 10, kWhite)));
    image.SetMethod(c.method);
    image.SetFillAmount(c.amount);
    image.SetClockwise(c.clockwise);
    for (int frame = 0; frame < kFramesPerCheck; ++frame) {
        scene.Draw();
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The coordinates are streamed because a case probes several points and the failing one
        // would otherwise be unknown.
        for (auto [x, y] : c.filled) EXPECT_TRUE(ColorNear(scene.Pixel(x, y), kWhite)) << x << "," << y;
        for (auto [x, y] : c.empty) EXPECT_TRUE(ColorNear(scene.Pixel(x, y), kBackground)) << x << "," << y;
    }
}

// Horizontal fills start at the left, vertical ones at the bottom, and radial ones at twelve
// o'clock about the centre (135, 240). An eighth clockwise covers 45 degrees from the top: (145,
// 195) is 10 right and 45 up, about 13 degrees, so it is filled, while (180, 230) is at about 77
// degrees and stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fills,
    ::testing::Values(
        FillCase{
            "HorizontalHalf", FillMethod::Horizontal, 0.5f, true, {{90, 240}, {130, 240}}, {{140, 240}, {180, 240}}},
        FillCase{"VerticalHalf", FillMethod::Vertical, 0.5f, true, {{135, 245}, {135, 285}}, {{135, 235}, {135, 195}}},
        FillCase{"HorizontalFull", FillMethod::Horizontal, 1.f, true, {{90, 240}, {180, 240}}, {}},
        FillCase{"Empty", FillMethod::Horizontal, 0.f, true, {}, {{90, 240}, {135, 240}}},
        FillCase{"RadialQuarterClockwise",
                 FillMethod::Radial360,
                 0.25f,
                 true,
                 {{160, 215}, {180, 195}},
                 {{110, 215}, {160, 265}, {110, 265}}},
        FillCase{"RadialQuarterAnticlockwise",
                 FillMethod::Radial360,
                 0.25f,
                 false,
                 {{110, 215}, {90, 195}},
                 {{160, 215}, {160, 265}, {110, 265}}},
        FillCase{"RadialThreeQuarters",
                 FillMethod::Radial360,
                 0.75f,
                 true,
                 {{160, 215}, {160, 265}, {110, 265}},
                 {{110, 215}}},
        FillCase{"RadialEighth", FillMethod::Radial360, 0.125f, true, {{145, 195}}, {{180, 230}, {125, 195}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Five overlapping nodes show that sorting order comes first, tree order breaks ties, and a child
// without an order of its own is drawn along with its parent.
TEST(SceneRenderer, SortingOrdersDrawAboveLaterSiblingsInAscendingOrder) {
    RenderScene scene;
    // All of them cover the centre 50 x 50 pixels (200 x 200 canvas pixels).
    Node& overlay = scene.UISprite(scene.ui, "Overlay", SolidTexture(4, 4, kRed), {200, 200});
    overlay.SetSortingOrder(5);
    // Moved 60 canvas units left, the badge covers x 115 to 125 and y 235 to 245. It has no order
    // set, yet it must stay above the later nodes of lower order, as its parent does.
    scene.UISprite(overlay, "Badge", SolidTexture(4, 4, kYellow), {40, 40}, {-60, 0});
    scene.UISprite(scene.ui, "Lower", SolidTexture(4, 4, kGreen), {200, 200}).SetSortingOrder(2);
    scene.UISprite(scene.ui, "Plain", SolidTexture(4, 4, kWhite), {200, 200});
    // Same order as the overlay and later in the tree: drawn after it, over its right half.
    scene.UISprite(scene.ui, "Later", SolidTexture(4, 4, kBlue), {100, 200}, {50, 0});
    // Set by lookup after creation; the order takes effect at the next Draw.
    scene.ui.FindDeep("Later")->SetSortingOrder(5);
    scene.Draw();
    // The three probes hit the badge, the overlay above the badge's rows, and the right half, x
    // 135 to 160, where the later node of equal order covers the overlay.
    EXPECT_TRUE(ColorNear(scene.Pixel(135 - 15, 240), kYellow));
    EXPECT_TRUE(ColorNear(scene.Pixel(135 - 5, 225), kRed));
    EXPECT_TRUE(ColorNear(scene.Pixel(135 + 15, 240), kBlue));
}

TEST(SceneRenderer, UIDrawsOverTheWorldAndInactiveSubtreesAreSkipped) {
    RenderScene scene;
    Node& tile = scene.world.AddChild("Tile");
    Sprite& sprite = tile.AddSprite();
    sprite.SetFrame(WholeFrame(SolidTexture(10, 10, kRed), 10));
    scene.UISprite(scene.ui, "Cover", SolidTexture(4, 4, kGreen), {40, 40});
    // The icon below this node stays active itself; switching off its parent must be enough to
    // hide it.
    Node& hidden = scene.ui.AddChild("Hidden");
    scene.UISprite(hidden, "Icon", SolidTexture(4, 4, kBlue), {200, 200}, {0, 60});
    hidden.SetActive(false);
    scene.Draw();
    EXPECT_TRUE(ColorNear(scene.Pixel(135, 240), kGreen));
    // (150, 225) lies within the tile's x 111 to 159 but outside the 10 pixel cover. The hidden
    // icon would span x 110 to 160 and y 200 to 250, so the same pixel tells whether it was drawn.
    EXPECT_TRUE(ColorNear(scene.Pixel(135 + 15, 240 - 15), kRed));
    hidden.SetActive(true);
    scene.Draw();
    EXPECT_TRUE(ColorNear(scene.Pixel(135 + 15, 240 - 15), kBlue));
}

// A sprite with no frame set is filled with its plain colour over the node's size, here 50 x 50
// pixels.
TEST(SceneRenderer, PlainColourRectWithoutTexture) {
    RenderScene scene;
    Node& dim = scene.ui.AddChild("Dim");
    dim.SetSize({200, 200});
    dim.AddSprite().SetColor({1, 1, 0, 1});
    scene.Draw();
    EXPECT_TRUE(ColorNear(scene.Pixel(135, 240), kYellow));
    EXPECT_TRUE(ColorNear(scene.Pixel(135, 240 - 30), kBackground));
}

// The parameter says whether the sprite is tinted, as a tint must not change when a face is kept.
class SizeTween : public ::testing::TestWithParam<bool> {};

TEST_P(SizeTween, ChangingSizeKeepsNoFaceAndSettledSizeGetsOne) {
    bool tinted = GetParam();
    RenderScene scene;
    Node& tile = scene.world.AddChild("Tile");
    Sprite& sprite = tile.AddSprite();
    sprite.SetFrame(WholeFrame(SolidTexture(16, 16, kWhite), 16));
    SDL_Color expected = kWhite;
    if (tinted) {
        sprite.SetColor({1, 0, 0, 1});
        expected = kRed;
    }
    for (int frame = 0; frame < 10; ++frame) {
        // The size changes on each pass, so no size is seen twice in this loop.
        tile.SetScale({1.f + 0.1f * frame, 1.f + 0.1f * frame, 1});
        scene.Draw();
        EXPECT_TRUE(ColorNear(scene.Pixel(135, 240), expected));
        // Half the drawn width is 24 + 2.4 * frame pixels. The inside probe at 20 + 2 * frame
        // stays below it and the outside probe at 28 + 5 * frame above it: at frame 9 that is 38
        // and 73 around 45.6.
        EXPECT_TRUE(ColorNear(scene.Pixel(135 + 20 + 2 * frame, 240), expected));
        EXPECT_TRUE(ColorNear(scene.Pixel(135 + 28 + 5 * frame, 240), kBackground));
    }
    // Keeping a face for a passing size would fill the cache with pictures that are never drawn
    // again.
    EXPECT_EQ(scene.renderer.Stats().faces, 0u);
    // The last size of the loop now repeats, and the repeat is what earns it a face.
    scene.Draw();
    scene.Draw();
    EXPECT_EQ(scene.renderer.Stats().faces, 1u);
    EXPECT_TRUE(ColorNear(scene.Pixel(135, 240), expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeTween, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Tinted" : "Plain"); });

// A picture drawn at its own size and unflipped is drawn from its source: a face of it would be a second
// copy of the same pixels. Its colour and opacity are applied as it is drawn, so tinting or fading it keeps
// no face either; flipped, it gets one.
TEST(SceneRenderer, OnlyAPictureThatDiffersFromItsSourceKeepsAFace) {
    struct Case {
        const char* name;
        Rgba color;
        bool flipped;
        size_t faces;
        SDL_Color left;  // what its left half shows
    };
    // Half of red over the background (20, 30, 40) gives 137, 15 and 20.
    const SDL_Color halfRed{static_cast<Uint8>((255 + 20) / 2), 15, 20, 255};
    // The tinted case halves red, 0.5 * 255 = 127.5, rounded to 128. The flipped case shows green
    // on the left because the halves swap.
    for (Case c : {Case{"plain", {1, 1, 1, 1}, false, 0, kRed}, Case{"faded", {1, 1, 1, 0.5f}, false, 0, halfRed},
                   Case{"tinted", {0.5f, 1, 1, 1}, false, 0, {128, 0, 0, 255}},
                   Case{"flipped", {1, 1, 1, 1}, true, 1, kGreen}}) {
        SCOPED_TRACE(c.name);
        RenderScene scene;
        Node& tile = scene.world.AddChild("Tile");
        Sprite& sprite = tile.AddSprite();
        // Left half red, right half green, 48 pixels: one world unit.
        sprite.SetFrame(WholeFrame(MakeTexture(48, 48, [](int x, int) { return x < 24 ? kRed : kGreen; }), 48));
        sprite.SetFlipX(c.flipped);
        sprite.SetColor(c.color);
        // Three frames of the same size leave time for a face to be made, so a count of 0 means it
        // was not wanted rather than not yet due.
        for (int frame = 0; frame < 3; ++frame) scene.Draw();
        EXPECT_EQ(scene.renderer.Stats().faces, c.faces);
        // The picture covers x 111 to 159, so 115 is in its left half and 105 is outside it.
        EXPECT_TRUE(ColorNear(scene.Pixel(135 - 20, 240), c.left, 4));
        EXPECT_TRUE(ColorNear(scene.Pixel(135 - 30, 240), kBackground));
    }
}

// Pictures of one source at one size in different colours (a burst of particles) are drawn from one face,
// each modulated by its own colour.
TEST(SceneRenderer, PicturesInManyColoursShareAFace) {
    RenderScene scene;
    const Rgba colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    // One texture is made before the loop and shared by the sprites, since the point is that they
    // draw from the same source.
    auto white = SolidTexture(96, 96, {255, 255, 255, 255});
    for (int i = 0; i < 3; ++i) {
        Node& spark = scene.world.AddChild("Spark" + std::to_string(i));
        // Steps of 1.5 units are 72 pixels, which places the sprites at x 63, 135 and 207 with
        // gaps between them.
        spark.SetPosition({static_cast<float>(i - 1) * 1.5f, 0, 0});
        Sprite& sprite = spark.AddSprite();
        sprite.SetFrame(WholeFrame(white, 96));  // drawn at half its size: one unit is 48 pixels
        sprite.SetColor(colours[i]);
    }
    for (int frame = 0; frame < 3; ++frame) scene.Draw();
    // If the colour were part of what identifies a face, this would be 3.
    EXPECT_EQ(scene.renderer.Stats().faces, 1u);
    const SDL_Color expected[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ColorNear(scene.Pixel(135 + (i - 1) * 72, 240), expected[i], 2));
    }
}

// A scaled picture fading out is drawn from one face, its opacity applied as it is drawn, and shows the
// blend its opacity asks for on every frame.
TEST(SceneRenderer, AFadingScaledPictureKeepsOneFace) {
    RenderScene scene;
    Node& tile = scene.world.AddChild("Tile");
    tile.SetScale({1.5f, 1.5f, 1});
    Sprite& sprite = tile.AddSprite();
    sprite.SetFrame(WholeFrame(SolidTexture(16, 16, kWhite), 16));
    for (int frame = 0; frame < 10; ++frame) {
        // Opacity falls from 1 to 0.28 while the size stays at 72 pixels, so a face made early can
        // serve the rest of the fade.
        float a = 1.f - 0.08f * static_cast<float>(frame);
        sprite.SetColor({1, 1, 1, a});
        scene.Draw();
        // At frame 9 the blue channel is 255 * 0.28 + 40 * 0.72 = 100.2, so 100. The lambda takes
        // one background channel at a time.
        auto mix = [&](int bg) { return static_cast<Uint8>(std::lround(255 * a + bg * (1 - a))); };
        EXPECT_TRUE(ColorNear(scene.Pixel(135, 240), {mix(20), mix(30), mix(40), 255})) << "frame " << frame;
    }
    EXPECT_EQ(scene.renderer.Stats().faces, 1u);
}

// The columns and rows holding pixels other than the background.
SDL_Rect DrawnExtent(const RenderScene& scene) {
    // The bounds start inside out so that the first drawn pixel sets all four. On an empty screen
    // they stay so and the width comes out negative, which callers must check for.
    int left = RenderScene::kWidth, right = -1, top = RenderScene::kHeight, bottom = -1;
    for (int y = 0; y < RenderScene::kHeight; ++y)
        for (int x = 0; x < RenderScene::kWidth; ++x) {
            // A tolerance of 0 counts faint antialiased edge pixels as drawn too.
            if (ColorNear(scene.Pixel(x, y), kBackground, 0)) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    return {left, top, right - left + 1, bottom - top + 1};
}

// A number popping out and back: the sizes it passes through (or holds for two frames at the tween's turn)
// are drawn from the raster it already has, scaled; a size it keeps is rasterised and then draws as a fresh
// renderer draws it.
TEST(SceneRenderer, ATextPassingThroughSizesDrawsItsRasterScaledUntilASizeHolds) {
    // Both scenes below build their label here, so that scale and drawing history are the only
    // differences between them. The node returned belongs to the scene passed in.
    auto number = [](RenderScene& scene) -> Node& {
        Node& n = scene.ui.AddChild("Number");
        Text& text = n.AddText();
        text.SetString("64");
        text.SetFontSize(120);  // 30 pixels
        text.SetOutline(8);     // 2 pixels
        return n;
    };
    RenderScene scene;
    Node& n = number(scene);
    scene.Draw();
    SDL_Rect base = DrawnExtent(scene);
    // Stops the test if nothing was drawn, as the size comparisons below would then mean nothing.
    ASSERT_GT(base.w, 10);
    EXPECT_EQ(scene.renderer.Stats().texts, 1u);
    // The sizes go up and come back down without repeating, so each is on screen for one frame in
    // this loop.
    for (float s : {1.1f, 1.2f, 1.25f, 1.15f}) {
        n.SetScale({s, s, 1});
        scene.Draw();
        EXPECT_EQ(scene.renderer.Stats().texts, 1u) << "scale " << s << " rasterised anew";
        SDL_Rect drawn = DrawnExtent(scene);
        // Three pixels of leeway allow for rounding and for the soft edges of a scaled raster.
        EXPECT_NEAR(drawn.w, base.w * s, 3) << "scale " << s;
        EXPECT_NEAR(drawn.h, base.h * s, 3) << "scale " << s;
    }
    // The loop's last scale, 1.15, has been drawn once; this is its second frame and the next Draw
    // is its third.
    scene.Draw();
    EXPECT_EQ(scene.renderer.Stats().texts, 1u) << "a tween turning holds a size for two frames";
    scene.Draw();
    EXPECT_EQ(scene.renderer.Stats().texts, 2u) << "a size held for a third frame gets its own raster";

    RenderScene fresh;
    number(fresh).SetScale(n.Scale());
    fresh.Draw();
    for (int y = 0; y < RenderScene::kHeight; ++y)
        for (int x = 0; x < RenderScene::kWidth; ++x)
            ASSERT_TRUE(ColorNear(scene.Pixel(x, y), fresh.Pixel(x, y), 0)) << "at (" << x << ", " << y << ")";
}

// Numbers popping in together pass through each size of their tween in the same frame: asked for twice in
// one frame, a size is still passing through, and is drawn from the raster at hand.
TEST(SceneRenderer, TextsSharingAPassingSizeInOneFrameGetNoRasterOfIt) {
    RenderScene scene;
    std::vector<Node*> numbers;
    for (int i = 0; i < 3; ++i) {
        Node& n = scene.ui.AddChild("Number");
        // 300 canvas units are 75 pixels, so the three numbers stand side by side.
        n.SetPosition({-300.f + 300.f * static_cast<float>(i), 0, 0});
        Text& text = n.AddText();
        text.SetString("8");
        text.SetFontSize(120);
        numbers.push_back(&n);
    }
    scene.Draw();
    // Equal string and font size let three labels share one raster.
    ASSERT_EQ(scene.renderer.Stats().texts, 1u);
    for (float s : {1.1f, 1.2f, 1.15f}) {
        // All three change before the Draw, so one frame asks for the same new size three times.
        // Counting requests instead of frames would rasterise it at once.
        for (Node* n : numbers) n->SetScale({s, s, 1});
        scene.Draw();
        EXPECT_EQ(scene.renderer.Stats().texts, 1u) << "scale " << s;
    }
    // Scale 1.15 was drawn once in the loop, so these are its second and third frames; the count
    // then covers the first raster and this one.
    scene.Draw();
    scene.Draw();
    EXPECT_EQ(scene.renderer.Stats().texts, 2u) << "a size held for a third frame gets its own raster";
}

// Checks the caches from two sides: they stay bounded while content keeps changing, and they empty
// out once nothing is drawn.
TEST(SceneRenderer, CachesReleaseWhatIsNoLongerDrawn) {
    RenderScene scene;
    Node& label = scene.ui.AddChild("Label");
    Text& text = label.AddText();
    Node& tile = scene.world.AddChild("Tile");
    tile.AddSprite().SetFrame(WholeFrame(SolidTexture(16, 16, kRed)));
    // The peak is recorded rather than the final count, so a cache that swells and is cleared
    // later would still be caught.
    size_t most = 0;
    for (int frame = 0; frame < 400; ++frame) {
        // A new string each frame needs a new raster, and the one before it is not asked for
        // again.
        text.SetString(std::to_string(frame));
        scene.Draw();
        most = std::max(most, scene.renderer.Stats().texts);
    }
    // 400 different strings were drawn, so staying below 200 means old rasters are dropped during
    // the run.
    EXPECT_LT(most, 200u);
    // The references to both nodes and to the text must not be used from here on.
    label.Destroy();
    tile.Destroy();
    // The tile's small face and source were drawn in many frames, so they are kept idle the longest.
    for (uint64_t frame = 0; frame <= render::kSmallIdleFrames; ++frame) scene.Draw();
    // Taken after one more frame than the idle limit, since entries age and are released by
    // drawing. The byte total must fall to zero along with the counts, or the bookkeeping has
    // drifted from what is held.
    SceneRenderer::CacheStats stats = scene.renderer.Stats();
    EXPECT_EQ(stats.texts, 0u);
    EXPECT_EQ(stats.faces, 0u);
    EXPECT_EQ(stats.sources, 0u);
    EXPECT_EQ(stats.bytes, 0u);
}

}  // namespace
