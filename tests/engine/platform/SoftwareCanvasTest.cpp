// The software canvas's calls against per-pixel reference formulas on small frames: blending, modulation,
// clipping, sizes off the frame or empty, scaling, turning, flips and triangles.
#include "engine/platform/SoftwareCanvas.h"

#include "tests/engine/platform/RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace pm;
using namespace pm::test;

namespace {

// Draws on small SoftwareCanvas frames and compares the pixels with colours worked out separately.
// A table of CallCase entries pairs a drawing function with one that gives the expected colour at
// (x, y), and EachCall fills the ground, uploads two pictures, draws and checks the whole frame.
// Further tests compare two frames that must agree byte for byte: fast path and blended path,
// clipped and unclipped, borrowed memory and own memory. The rest cover an image's solid
// rectangle, the coverage of turned pictures, the base layer and refused arguments.
constexpr int kW = 12;
constexpr int kH = 8;
constexpr SDL_Color kGround{40, 80, 120, 255};

// Straight colours in, straight colour out, over an opaque ground: the textbook "over".
SDL_Color Over(SDL_Color s, SDL_Color d) {
    // For kHalfRed over kGround, a is 128 / 255 = 0.502, so red is 255 * 0.502 + 40 * 0.498 = 148,
    // green 40 and blue 60. The result is given alpha 255, which holds only because the ground is
    // opaque.
    double a = s.a / 255.0;
    auto mix = [&](int sc, int dc) { return static_cast<Uint8>(std::lround(sc * a + dc * (1 - a))); };
    return {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), 255};
}

// Multiplies each channel, alpha included, by the matching factor out of 255, so white changes
// nothing. Paint(0, 0) is {30, 200, 90, 255}, and with {200, 100, 50, 160} it becomes {24, 78, 18,
// 160}. It has to be applied before Over, which needs the reduced alpha.
SDL_Color Modulated(SDL_Color c, SDL_Color mod) {
    auto m = [](int v, int f) { return static_cast<Uint8>(std::lround(v * f / 255.0)); };
    return {m(c.r, mod.r), m(c.g, mod.g), m(c.b, mod.b), m(c.a, mod.a)};
}

// The right and bottom edges are outside, and a rectangle of zero or negative size holds no pixel.
bool Inside(int x, int y, SDL_Rect r) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

// A picture whose every pixel differs, with alpha varying too.
SDL_Color Paint(int x, int y) {
    // On a 4 x 3 picture every channel stays within 0 to 255, and alpha takes the values 255, 205,
    // 155 and 105. On the 9 x 7 picture used further down, red and blue wrap modulo 256, which is
    // harmless there since only two draws of the same picture are compared.
    return {static_cast<Uint8>(30 + 40 * x), static_cast<Uint8>(200 - 30 * y), static_cast<Uint8>(90 + 11 * x * y),
            static_cast<Uint8>(255 - 50 * ((x + y) % 4))};
}

// One entry of the table. draw runs once on a canvas already filled with kGround. expected is
// asked about every pixel of the frame, so it also has to answer for the places the call must
// leave alone.
struct CallCase {
    const char* name;
    std::function<void(SoftwareCanvas&, const TargetImage& picture, const TargetImage& opaque)> draw;
    // What (x, y) shows afterwards; `paint` and `opaquePaint` give the 4 x 3 pictures' pixels.
    std::function<SDL_Color(int x, int y)> expected;
};

// gtest finds this by overload and shows the name in failures instead of the raw bytes of the
// struct.
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

// Each column of the 4 x 3 picture has its own red and each row its own green, so a shifted,
// mirrored or swapped sample shows up as a wrong colour.
SDL_Color OpaquePaint(int x, int y) { return {static_cast<Uint8>(10 + 60 * x), static_cast<Uint8>(250 - 70 * y), 77, 255}; }

class EachCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(EachCall, DrawsWhatTheReferenceFormulaGives) {
    SoftwareCanvas canvas(kW, kH);
    // Filling without blending stores the ground as it is, opaque, which is what Over assumes.
    canvas.Fill({0, 0, kW, kH}, kGround, false);
    auto picture = canvas.Upload(MakeTexture(4, 3, Paint)->Surface());
    auto opaque = canvas.Upload(MakeTexture(4, 3, OpaquePaint)->Surface());
    ASSERT_TRUE(picture && opaque);
    EXPECT_FALSE(picture->Opaque());
    EXPECT_TRUE(opaque->Opaque());
    GetParam().draw(canvas, *picture, *opaque);
    // A difference of 1 per channel is allowed, since the canvas may round differently from the
    // floating-point reference.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_TRUE(ColorNear(canvas.Pixel(x, y), GetParam().expected(x, y), 1)) << "at (" << x << ", " << y << ")";
}

const SDL_Color kHalfRed{255, 0, 0, 128};
// Covers columns 3 to 6 and rows 2 to 4, the size of the pictures, so an unscaled copy into it
// shows picture pixel (x - 3, y - 2) at (x, y).
const SDL_Rect kBox{3, 2, 4, 3};

// The lambda at the end turns each case's name into part of the test's name, so gtest needs the
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Calls, EachCall,
    ::testing::Values(
        CallCase{"FillBlended", [](SoftwareCanvas& c, auto&, auto&) { c.Fill(kBox, kHalfRed, true); },
                 [](int x, int y) { return Inside(x, y, kBox) ? Over(kHalfRed, kGround) : kGround; }},
        CallCase{"FillOpaque", [](SoftwareCanvas& c, auto&, auto&) { c.Fill(kBox, kYellow, true); },
                 [](int x, int y) { return Inside(x, y, kBox) ? kYellow : kGround; }},
        CallCase{"FillUnblendedWritesAlpha", [](SoftwareCanvas& c, auto&, auto&) { c.Fill(kBox, kHalfRed, false); },
                 [](int x, int y) { return Inside(x, y, kBox) ? kHalfRed : kGround; }},
        CallCase{"FillPartlyOffTheFrame",
                 [](SoftwareCanvas& c, auto&, auto&) { c.Fill({-5, -5, 7, 8}, kBlue, true); },
                 [](int x, int y) { return x < 2 && y < 3 ? kBlue : kGround; }},
        CallCase{"FillEmptyOrNegative",
                 [](SoftwareCanvas& c, auto&, auto&) {
                     c.Fill({2, 2, 0, 5}, kBlue, true);
                     // A negative width counts as empty. It is not turned round into the columns
                     // left of x = 2.
                     c.Fill({2, 2, -3, 5}, kBlue, false);
                     c.Fill({kW, 0, 4, 4}, kBlue, true);
                 },
                 [](int, int) { return kGround; }},
        CallCase{"FillClipped",
                 [](SoftwareCanvas& c, auto&, auto&) {
                     // The clip runs past the right edge to x = 24, so it also has to be cut to
                     // the frame: only columns 4 to 11 of row 3 may change.
                     SDL_Rect clip{4, 3, 20, 1};
                     c.SetClip(&clip);
                     c.Fill({0, 0, kW, kH}, kRed, true);
                 },
                 [](int x, int y) { return x >= 4 && y == 3 ? kRed : kGround; }},
        CallCase{"CopyOpaque",
                 [](SoftwareCanvas& c, auto&, auto& o) { c.Copy(o, {0, 0, 4, 3}, kBox, kWhite, false); },
                 [](int x, int y) { return Inside(x, y, kBox) ? OpaquePaint(x - 3, y - 2) : kGround; }},
        CallCase{"CopyBlended",
                 [](SoftwareCanvas& c, auto& p, auto&) { c.Copy(p, {0, 0, 4, 3}, kBox, kWhite, true); },
                 [](int x, int y) { return Inside(x, y, kBox) ? Over(Paint(x - 3, y - 2), kGround) : kGround; }},
        CallCase{"CopyModulated",
                 [](SoftwareCanvas& c, auto& p, auto&) { c.Copy(p, {0, 0, 4, 3}, kBox, {200, 100, 50, 160}, true); },
                 [](int x, int y) {
                     return Inside(x, y, kBox) ? Over(Modulated(Paint(x - 3, y - 2), {200, 100, 50, 160}), kGround)
                                               : kGround;
                 }},
        CallCase{"CopyOpaqueAlphaModulated",
                 [](SoftwareCanvas& c, auto&, auto& o) { c.Copy(o, {0, 0, 4, 3}, kBox, {255, 255, 255, 90}, true); },
                 [](int x, int y) {
                     // This runs for pixels outside the box too, where the colour is meaningless
                     // and gets dropped below. Inside it, the picture's alpha of 255 scaled by 90
                     // / 255 is 90, so an opaque picture still has to be blended.
                     SDL_Color s = OpaquePaint(x - 3, y - 2);
                     return Inside(x, y, kBox) ? Over({s.r, s.g, s.b, 90}, kGround) : kGround;
                 }},
        CallCase{"CopyAlphaZeroDrawsNothing",
                 [](SoftwareCanvas& c, auto& p, auto&) { c.Copy(p, {0, 0, 4, 3}, kBox, {255, 255, 255, 0}, true); },
                 [](int, int) { return kGround; }},
        CallCase{"CopyPartlyOffTheFrameAndTheImage",
                 [](SoftwareCanvas& c, auto& p, auto&) {
                     // Source columns 1..4 of which 4 is outside the image; placed from x = -1.
                     c.Copy(p, {1, 0, 4, 3}, {-1, 5, 4, 3}, kWhite, true);
                 },
                 [](int x, int y) {
                     // Source column s lands at x = s - 2. Column 1 falls at -1, off the frame,
                     // columns 2 and 3 land at 0 and 1, and column 4 does not exist, so x = 2
                     // stays ground.
                     bool drawn = y >= 5 && x <= 1;
                     return drawn ? Over(Paint(x + 2, y - 5), kGround) : kGround;
                 }},
        CallCase{"CopyClipped",
                 [](SoftwareCanvas& c, auto& p, auto&) {
                     // The clip leaves columns 4 and 5, which must show picture columns 1 and 2:
                     // cutting the left side has to move the source start along with it.
                     SDL_Rect clip{4, 0, 2, kH};
                     c.SetClip(&clip);
                     c.Copy(p, {0, 0, 4, 3}, kBox, kWhite, true);
                 },
                 [](int x, int y) {
                     return Inside(x, y, kBox) && x >= 4 && x < 6 ? Over(Paint(x - 3, y - 2), kGround) : kGround;
                 }},
        CallCase{"CopyScaledTwice",
                 [](SoftwareCanvas& c, auto&, auto& o) { c.Copy(o, {0, 0, 4, 3}, {2, 1, 8, 6}, kWhite, false); },
                 [](int x, int y) {
                     if (!Inside(x, y, {2, 1, 8, 6})) return kGround;
                     // Bilinear between texel centres, clamped at the edges.
                     double u = std::clamp((x - 2 + 0.5) / 2 - 0.5, 0.0, 3.0), v = std::clamp((y - 1 + 0.5) / 2 - 0.5, 0.0, 2.0);
                     // At x = 3, u is 1.5 / 2 - 0.5 = 0.25, so red is 10 * 0.75 + 70 * 0.25 = 25.
                     // At x = 9, u would be 3.25 and is clamped to 3. The clamp also keeps u and v
                     // from going negative, so the cast rounds down.
                     int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
                     // At the last column or row the neighbour is the pixel itself, which keeps
                     // the samples inside the picture.
                     int u1 = std::min(u0 + 1, 3), v1 = std::min(v0 + 1, 2);
                     double fu = u - u0, fv = v - v0;
                     // Blends one channel along the upper row, then along the lower row, then
                     // between the two. Rounding happens once at the end so that the reference
                     // adds no error of its own.
                     auto at = [&](auto channel) {
                         double top = channel(OpaquePaint(u0, v0)) * (1 - fu) + channel(OpaquePaint(u1, v0)) * fu;
                         double bottom = channel(OpaquePaint(u0, v1)) * (1 - fu) + channel(OpaquePaint(u1, v1)) * fu;
                         return static_cast<Uint8>(std::lround(top * (1 - fv) + bottom * fv));
                     };
                     return SDL_Color{at([](SDL_Color c) { return c.r; }), at([](SDL_Color c) { return c.g; }),
                                      at([](SDL_Color c) { return c.b; }), 255};
                 }},
        CallCase{"CopyExQuarterTurn",
                 [](SoftwareCanvas& c, auto&, auto& o) {
                     // The top two rows turned clockwise about their centre (5, 3): 2 wide and 4 tall at (4, 1),
                     // the top row on the right.
                     c.CopyEx(o, {0, 0, 4, 2}, {3, 2, 4, 2}, 90, {2, 1}, SDL_FLIP_NONE, kWhite);
                 },
                 [](int x, int y) { return Inside(x, y, {4, 1, 2, 4}) ? OpaquePaint(y - 1, 5 - x) : kGround; }},
        CallCase{"CopyExFlippedBothWays",
                 [](SoftwareCanvas& c, auto& p, auto&) {
                     // The flips mirror the picture inside its destination: frame column 3 shows
                     // picture column 3 and column 6 shows column 0. At angle 0 the centre plays
                     // no part.
                     c.CopyEx(p, {0, 0, 4, 3}, {3, 2, 4, 3}, 0, {2, 1.5f},
                              static_cast<SDL_RendererFlip>(SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL), kWhite);
                 },
                 [](int x, int y) {
                     return Inside(x, y, kBox) ? Over(Paint(3 - (x - 3), 2 - (y - 2)), kGround) : kGround;
                 }},
        CallCase{"CopyExHalfTurnEqualsBothFlips",
                 [](SoftwareCanvas& c, auto& p, auto&) {
                     // The centre is given relative to the destination's corner, so the picture
                     // turns about (5, 3.5), the middle of kBox, and lands exactly on the same
                     // twelve pixels.
                     c.CopyEx(p, {0, 0, 4, 3}, {3, 2, 4, 3}, 180, {2, 1.5f}, SDL_FLIP_NONE, {255, 255, 255, 200});
                 },
                 [](int x, int y) {
                     return Inside(x, y, kBox) ? Over(Modulated(Paint(3 - (x - 3), 2 - (y - 2)), {255, 255, 255, 200}),
                                                      kGround)
                                               : kGround;
                 }},
        CallCase{"GeometryQuadCoversEachPixelOnce",
                 [](SoftwareCanvas& c, auto&, auto&) {
                     // The colour is half transparent so that a pixel drawn by both triangles
                     // would show: red would come out as 202 instead of 148.
                     SDL_Vertex v[4] = {{{3, 2}, kHalfRed, {0, 0}},
                                        {{7, 2}, kHalfRed, {0, 0}},
                                        {{7, 5}, kHalfRed, {0, 0}},
                                        {{3, 5}, kHalfRed, {0, 0}}};
                     // The two triangles share the edge from corner 0 to corner 2, where a pixel
                     // must be drawn by just one of them.
                     int indices[6] = {0, 1, 2, 0, 2, 3};
                     c.Geometry(nullptr, v, 4, indices, 6);
                 },
                 [](int x, int y) { return Inside(x, y, kBox) ? Over(kHalfRed, kGround) : kGround; }},
        CallCase{"GeometryTexturedQuadCopiesOneToOne",
                 [](SoftwareCanvas& c, auto& p, auto&) {
                     // Wound the other way round, and partly clipped.
                     SDL_Vertex v[4] = {{{3, 2}, kWhite, {0, 0}},
                                        {{3, 5}, kWhite, {0, 1}},
                                        {{7, 5}, kWhite, {1, 1}},
                                        {{7, 2}, kWhite, {1, 0}}};
                     // Texture coordinates run from 0 to 1 over the whole picture. The centre of
                     // frame column 4 is x = 4.5, so u is 1.5 / 4 = 0.375, which is the centre of
                     // picture column 1; each pixel therefore gets one picture pixel unmixed.
                     int indices[6] = {0, 1, 2, 0, 2, 3};
                     SDL_Rect clip{0, 0, 6, kH};
                     c.SetClip(&clip);
                     c.Geometry(&p, v, 4, indices, 6);
                 },
                 [](int x, int y) {
                     return Inside(x, y, kBox) && x < 6 ? Over(Paint(x - 3, y - 2), kGround) : kGround;
                 }},
        CallCase{"FarAndNonFiniteShapesAreClippedOrSkipped",
                 [](SoftwareCanvas& c, auto& p, auto&) {
                     c.CopyEx(p, {0, 0, 4, 3}, {NAN, 0, 4, 3}, 0, {0, 0}, SDL_FLIP_NONE, kWhite);
                     // -3e9 lies below the range of a 32-bit int, so the position has to be
                     // limited before it is converted.
                     c.CopyEx(p, {0, 0, 4, 3}, {-3e9f, -3e9f, 10, 10}, 45, {5, 5}, SDL_FLIP_NONE, kWhite);
                     c.Fill({-2000000000, 0, 5, 5}, kBlue, true);
                     // The right edge would be 4,000,000,000, more than a 32-bit int holds. If the
                     // sum wrapped, the bounds check would work with a wrong edge.
                     c.Fill({2000000000, 0, 2000000000, 5}, kBlue, true);
                     SDL_Vertex v[3] = {{{-1e30f, -1e30f}, kBlue, {0, 0}}, {{INFINITY, 0}, kBlue, {0, 0}},
                                        {{0, 1e30f}, kBlue, {0, 0}}};
                     c.Geometry(nullptr, v, 3, nullptr, 3);
                 },
                 [](int, int) { return kGround; }},
        CallCase{"GeometryBadIndicesAreSkipped",
                 [](SoftwareCanvas& c, auto&, auto&) {
                     SDL_Vertex v[3] = {{{0, 0}, kRed, {0, 0}}, {{9, 0}, kRed, {0, 0}}, {{0, 9}, kRed, {0, 0}}};
                     // Index 7 points past the three vertices. The triangle is dropped as a whole,
                     // even though its other two corners are valid.
                     int indices[3] = {0, 1, 7};
                     c.Geometry(nullptr, v, 3, indices, 3);
                 },
                 [](int, int) { return kGround; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The fast paths (memcpy for opaque copies, skipped and stored blocks of the vector loop) give the bytes
// the blended path gives.
TEST(SoftwareCanvas, OpaqueAndUnmodulatedFastPathsEqualTheBlendedPath) {
    // Draws one picture on a fresh canvas and returns the raw pixels, so the comparisons below are
    // exact and not within a tolerance.
    auto frame = [](std::function<void(SoftwareCanvas&, const TargetImage&)> draw, bool opaquePicture) {
        SoftwareCanvas c(kW, kH);
        c.Fill({0, 0, kW, kH}, kGround, false);
        auto picture = c.Upload(MakeTexture(4, 3, opaquePicture ? OpaquePaint : Paint)->Surface());
        draw(c, *picture);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kH; ++y) pixels.insert(pixels.end(), c.Row(y), c.Row(y) + kW);
        return pixels;
    };
    auto plain = [](SoftwareCanvas& c, const TargetImage& p) { c.Copy(p, {0, 0, 4, 3}, kBox, kWhite, false); };
    auto blended = [](SoftwareCanvas& c, const TargetImage& p) { c.Copy(p, {0, 0, 4, 3}, kBox, kWhite, true); };
    auto turned = [](SoftwareCanvas& c, const TargetImage& p) {
        c.CopyEx(p, {0, 0, 4, 3}, {3, 2, 4, 3}, 0, {0, 0}, SDL_FLIP_NONE, kWhite);
    };
    // With a picture that is opaque everywhere, blending must give the stored colour itself, so
    // all three routes have to agree.
    EXPECT_EQ(frame(plain, true), frame(blended, true));
    EXPECT_EQ(frame(plain, true), frame(turned, true));
    // The picture with varying alpha is compared only between the two routes that blend, as plain
    // asks for no blending.
    EXPECT_EQ(frame(blended, false), frame(turned, false));
}

// The solid rectangle an image reports lies inside its opaque pixels, so a copy replaces what is under it
// there; for a rounded tile it holds most of the tile.
TEST(SoftwareCanvas, AnImagesSolidRectangleIsOpaqueThroughout) {
    struct Case {
        const char* name;
        int w, h;
        std::function<SDL_Color(int, int)> paint;
        double leastShare;  // of the image's area
    };
    // Alpha falls from full to none over the last pixel of the radius. A 28 x 26 rectangle still
    // fits: its corner pixels' centres are hypot(13.5, 12.5) = 18.4 from the middle, where alpha
    // is full. That is 728 pixels, just above the 720 that a share of 0.45 of 1600 asks for.
    auto disc = [](int x, int y) {
        float d = std::hypot(x + 0.5f - 20.f, y + 0.5f - 20.f);
        return SDL_Color{200, 10, 10, static_cast<Uint8>(std::clamp(20.f - d, 0.f, 1.f) * 255)};
    };
    auto rounded = [](int x, int y) {
        // 60 x 50 with corners of radius 12 and a see-through shadow along the bottom.
        if (y >= 46) return SDL_Color{0, 0, 0, 90};
        // (cx, cy) is the nearest point of the inner rectangle that the corner arcs are centred
        // on, so the distance test rounds the corners and leaves the sides straight. Columns 3 to
        // 56 by rows 4 to 41 are solid, 54 * 38 = 2052 pixels, while a share of 0.6 of 3000 asks
        // for 1800.
        float cx = std::clamp(x + 0.5f, 12.f, 48.f), cy = std::clamp(y + 0.5f, 12.f, 34.f);
        bool in = std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= 12.f;
        return SDL_Color{10, 200, 10, static_cast<Uint8>(in ? 255 : 0)};
    };
    // The last case has alpha 254 throughout, one short of opaque, so its solid rectangle must be
    // empty; any pixel in it would fail the alpha check.
    for (Case c : {Case{"opaque", 7, 5, [](int, int) { return kRed; }, 1.0},
                   Case{"disc", 40, 40, disc, 0.45},
                   Case{"rounded tile", 60, 50, rounded, 0.6},
                   Case{"see-through", 8, 8, [](int, int) { return SDL_Color{1, 2, 3, 254}; }, 0.0}}) {
        SCOPED_TRACE(c.name);
        SoftwareCanvas canvas(4, 4);
        auto image = canvas.Upload(MakeTexture(c.w, c.h, c.paint)->Surface());
        SDL_Rect solid = image->SolidRect();
        for (int y = solid.y; y < solid.y + solid.h; ++y)
            for (int x = solid.x; x < solid.x + solid.w; ++x) ASSERT_EQ(c.paint(x, y).a, 255) << x << ", " << y;
        EXPECT_GE(solid.x, 0);
        EXPECT_GE(solid.y, 0);
        EXPECT_LE(solid.x + solid.w, c.w);
        EXPECT_LE(solid.y + solid.h, c.h);
        // Without a least area an empty rectangle would pass everything above. Both sides are
        // raised to 0 first, since two negative sizes would multiply to a positive area.
        EXPECT_GE(double(std::max(0, solid.w)) * std::max(0, solid.h), c.leastShare * c.w * c.h);
    }
}

// A turned picture covers exactly the pixels whose centres fall inside it, at any angle: near a quarter turn
// each row's run of covered pixels is long and its ends move slowly.
TEST(SoftwareCanvas, ATurnedPictureCoversThePixelsWhoseCentresFallInsideIt) {
    // The angle is in degrees, clockwise on the screen, and the centre is measured from the corner
    // of dst.
    struct Turn {
        SDL_FRect dst;
        double angle;
        SDL_FPoint center;
    };
    // The strip 36 wide and 1.5 high turned by 89.9999 degrees about (20, 20.75) stands upright
    // between about x = 19.25 and 20.75, so it covers columns 19 and 20. Its long sides drift by
    // less than a ten-thousandth of a pixel over its whole height.
    const std::vector<Turn> turns = {
        {{10.3f, 12.7f, 17, 9}, 30, {8.5f, 4.5f}},          {{10.3f, 12.7f, 17, 9}, 137, {3, 1}},
        {{2, 20, 36, 1.5f}, 89.9999, {18, 0.75f}},          {{2, 20, 36, 1.5f}, 270.0002, {18, 0.75f}},
        {{5.5f, 18.25f, 30, 3}, 0.0001, {15, 1.5f}},        {{-20, 15, 80, 6}, 181, {40, 3}},
        {{12, 12, 16, 16}, 45, {8, 8}},                     {{8, 4, 3, 30}, -0.03, {1.5f, 15}},
    };
    constexpr int kSize = 40;
    const SDL_Color paint{200, 100, 50, 255};
    for (const Turn& t : turns) {
        SoftwareCanvas c(kSize, kSize);
        // The ground is black and the picture's red is 200, so a red above 0 marks a covered
        // pixel.
        c.Fill({0, 0, kSize, kSize}, {0, 0, 0, 255}, false);
        auto picture = c.Upload(SolidTexture(4, 3, paint)->Surface());
        c.CopyEx(*picture, {0, 0, 4, 3}, t.dst, t.angle, t.center, SDL_FLIP_NONE, kWhite);
        const double rad = t.angle * 3.14159265358979323846 / 180, cs = std::cos(rad), sn = std::sin(rad);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Takes the pixel's centre relative to the turning point and turns it back by the
                // angle into the picture's own upright coordinates. At 90 degrees a pixel 3 below
                // the turning point gets lx = center.x + 3, so what was to the right now points
                // down.
                double ox = x + 0.5 - (t.dst.x + t.center.x), oy = y + 0.5 - (t.dst.y + t.center.y);
                double lx = cs * ox + sn * oy + t.center.x, ly = -sn * ox + cs * oy + t.center.y;
                // The distance to the nearest of the four edge lines. Centres within a thousandth
                // of a pixel are skipped, because rounding could put them on either side.
                double margin = std::min({std::abs(lx), std::abs(ly), std::abs(lx - t.dst.w), std::abs(ly - t.dst.h)});
                if (margin < 1e-3) continue;
                bool inside = lx > 0 && ly > 0 && lx < t.dst.w && ly < t.dst.h;
                ASSERT_EQ(c.Pixel(x, y).r != 0, inside)
                    << "turned by " << t.angle << " at (" << x << ", " << y << "), local (" << lx << ", " << ly << ")";
            }
    }
}

// A damage region redraws a scaled or turned picture clipped to it: each pixel must come out as in a whole
// redraw, wherever the clip begins, or a region's edge shows a seam of slightly different samples.
TEST(SoftwareCanvas, AScaledOrTurnedPictureDrawsTheSamePixelsThroughAnyClip) {
    struct Draw {
        SDL_FRect dst;
        double angle;
    };
    // The sizes and positions are fractional, so the step from one sample to the next is not a
    // round number and an error built up from the clip's edge would show.
    const std::vector<Draw> draws = {{{3.3f, 2.6f, 27.7f, 19.1f}, 0}, {{6.1f, 4.4f, 21.3f, 15.9f}, 23},
                                     {{-4.5f, 1.2f, 33.4f, 22.6f}, -71}};
    constexpr int kSize = 32;
    auto frame = [&](const Draw& d, const SDL_Rect* clip) {
        SoftwareCanvas c(kSize, kSize);
        c.Fill({0, 0, kSize, kSize}, kGround, false);
        auto picture = c.Upload(MakeTexture(9, 7, Paint)->Surface());
        c.SetClip(clip);
        c.CopyEx(*picture, {0, 0, 9, 7}, d.dst, d.angle, {d.dst.w / 2, d.dst.h / 2}, SDL_FLIP_NONE, kWhite);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kSize; ++y) pixels.insert(pixels.end(), c.Row(y), c.Row(y) + kSize);
        return pixels;
    };
    for (const Draw& d : draws) {
        std::vector<uint32_t> whole = frame(d, nullptr);
        // The clips begin inside the picture, reach the right edge of the frame, or are a strip
        // three rows high, so drawing starts at different rows and columns.
        for (SDL_Rect clip : {SDL_Rect{7, 5, 9, 11}, SDL_Rect{13, 0, 19, 32}, SDL_Rect{1, 17, 30, 3}}) {
            std::vector<uint32_t> part = frame(d, &clip);
            for (int y = clip.y; y < clip.y + clip.h; ++y)
                for (int x = clip.x; x < clip.x + clip.w; ++x)
                    ASSERT_EQ(part[y * kSize + x], whole[y * kSize + x])
                        << "turned by " << d.angle << " through clip at " << clip.x << "," << clip.y << ": (" << x
                        << ", " << y << ")";
        }
    }
}

// Between BeginBase and EndBase, drawing goes to a separate layer and leaves the frame alone.
// CopyBase then brings a rectangle of that layer into the frame, subject to the current clip.
TEST(SoftwareCanvas, TheBaseLayerKeepsWhatWasDrawnIntoItAndCopiesItBackClipped) {
    SoftwareCanvas c(kW, kH);
    c.Fill({0, 0, kW, kH}, kGround, false);
    ASSERT_TRUE(c.BeginBase({0, 0, kW, kH}));
    c.Fill({0, 0, kW, kH}, kRed, false);
    c.EndBase();
    EXPECT_TRUE(ColorNear(c.Pixel(0, 0), kGround, 0)) << "the frame is untouched while the base is drawn";
    SDL_Rect clip{0, 0, 5, kH};
    c.SetClip(&clip);
    // The copy covers columns 3 to 6 and rows 3 and 4, and the clip ends before column 5, so a 2 x
    // 2 block at (3, 3) turns red.
    c.CopyBase({3, 3, 4, 2});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_TRUE(ColorNear(c.Pixel(x, y), Inside(x, y, {3, 3, 2, 2}) ? kRed : kGround, 0)) << x << "," << y;
}

TEST(SoftwareCanvas, ABaseLayerOverPartOfTheScreenIsDrawnAndCopiedInsideItsAreaOnly) {
    SoftwareCanvas c(kW, kH);
    c.Fill({0, 0, kW, kH}, kGround, false);
    // Columns 3 to 7 and rows 2 to 5. Drawing while the base is open still uses screen
    // coordinates, not ones counted from the area's corner.
    const SDL_Rect area{3, 2, 5, 4};
    ASSERT_TRUE(c.BeginBase(area));
    // While the base is open, no clip means the whole area and not the whole frame.
    c.SetClip(nullptr);
    c.Fill({0, 0, kW, kH}, kRed, false);  // the area's own pixels are all the layer holds
    // A clip larger than the screen must be cut down to the area too, or the blue fill would write
    // past the layer's pixels.
    SDL_Rect wide{-4, -4, kW + 8, kH + 8};
    c.SetClip(&wide);
    c.Fill({6, 0, 6, kH}, kBlue, false);
    c.EndBase();
    c.SetClip(nullptr);
    EXPECT_TRUE(ColorNear(c.Pixel(4, 3), kGround, 0)) << "the frame is untouched while the base is drawn";
    // Asks for the whole frame, yet only the area may change, since the layer holds nothing beyond
    // it.
    c.CopyBase({0, 0, kW, kH});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            SDL_Color want = !Inside(x, y, area) ? kGround : x >= 6 ? kBlue : kRed;
            ASSERT_TRUE(ColorNear(c.Pixel(x, y), want, 0)) << x << "," << y;
        }
    EXPECT_FALSE(c.BeginBase({kW, 0, 4, 4})) << "an area off the screen holds nothing";
}

// Runs one sequence of calls on a canvas with its own memory and on one over the caller's buffer,
// then compares them pixel by pixel, including the unused pixels at the end of each row.
TEST(SoftwareCanvas, DrawsIntoBorrowedPixelsAlikeAndLeavesTheirRowPaddingAlone) {
    // Fills, a triangle and the base layer, clipped: the same pixels whatever the frame's memory.
    auto draw = [](SoftwareCanvas& c) {
        c.Fill({0, 0, kW, kH}, kGround, false);
        c.Fill({2, 1, 7, 5}, {200, 10, 10, 128}, true);
        SDL_Vertex v[3] = {{{1, 1}, {0, 255, 0, 200}, {0, 0}}, {{11, 2}, {0, 0, 255, 255}, {0, 0}},
                           {{4, 7}, {255, 255, 0, 90}, {0, 0}}};
        c.Geometry(nullptr, v, 3, nullptr, 0);
        // A failed ASSERT leaves only this lambda, not the test, so the lambda has to return void
        // and the checks after the call still run.
        ASSERT_TRUE(c.BeginBase({0, 0, kW, kH}));
        c.Fill({0, 0, kW, kH}, kRed, false);
        c.EndBase();
        // Of the copied columns 3 to 8, those from column 5 on pass this clip.
        SDL_Rect clip{5, 0, kW - 5, kH};
        c.SetClip(&clip);
        c.CopyBase({3, 4, 6, 3});
        // The borrowed canvas goes through this sequence twice, and the clip must not carry over
        // into the ground fill of the second run.
        c.SetClip(nullptr);
    };
    SoftwareCanvas own(kW, kH);
    draw(own);
    EXPECT_FALSE(own.Borrowed());

    // The stride counts pixels, 12 shown and 3 of padding, while the constructor takes bytes: 15 *
    // 4 = 60.
    constexpr int kStride = kW + 3;
    constexpr uint32_t kPadding = 0xDEADBEEF;
    std::vector<uint32_t> pixels(kStride * kH, kPadding);
    SoftwareCanvas borrowed(pixels.data(), kW, kH, kStride * 4);
    EXPECT_TRUE(borrowed.Borrowed());
    draw(borrowed);
    for (int y = 0; y < kH; ++y) {
        // Row gives a pointer into the caller's buffer itself, so the buffer has to outlive its
        // use by the canvas.
        EXPECT_EQ(borrowed.Row(y), pixels.data() + y * kStride);
        for (int x = 0; x < kW; ++x) ASSERT_EQ(pixels[y * kStride + x], own.Row(y)[x]) << x << "," << y;
        for (int x = kW; x < kStride; ++x) ASSERT_EQ(pixels[y * kStride + x], kPadding) << x << "," << y;
    }

    // Back in a frame of its own, it no longer writes the borrowed pixels.
    std::vector<uint32_t> before = pixels;
    // A null pointer with pitch 0 sends the canvas back to memory of its own. The same sequence
    // must then give the same picture there and leave the old buffer as it was.
    borrowed.Bind(nullptr, 0);
    EXPECT_FALSE(borrowed.Borrowed());
    draw(borrowed);
    EXPECT_EQ(pixels, before);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(borrowed.Row(y)[x], own.Row(y)[x]) << x << "," << y;
}

TEST(SoftwareCanvas, APitchThatCannotHoldARowOfWholePixelsIsRefused) {
    // The buffer has room for twice the width in each row, so it is the pitch alone that gets
    // refused.
    std::vector<uint32_t> pixels(kW * 2 * kH);
    // 44 bytes are too few for a row of 12 pixels, which needs 48. The 50 bytes tried next are
    // enough but not a multiple of 4, so rows would not start on a whole pixel.
    EXPECT_THROW(SoftwareCanvas(pixels.data(), kW, kH, kW * 4 - 4), std::invalid_argument);
    EXPECT_THROW(SoftwareCanvas(pixels.data(), kW, kH, kW * 4 + 2), std::invalid_argument);
    SoftwareCanvas c(kW, kH);
    // Pitch 0 is accepted only together with a null pointer. The refused call must leave the
    // canvas drawing into its own frame.
    EXPECT_THROW(c.Bind(pixels.data(), 0), std::invalid_argument);
    EXPECT_FALSE(c.Borrowed());
}

TEST(SoftwareCanvas, ASizeThatIsNotPositiveIsRefused) {
    // One side is wrong at a time, zero in the width and negative in the height, so both sides
    // have to be checked.
    EXPECT_THROW(SoftwareCanvas(0, 4), std::invalid_argument);
    EXPECT_THROW(SoftwareCanvas(4, -1), std::invalid_argument);
}

}  // namespace
