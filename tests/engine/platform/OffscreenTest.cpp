/*
 * Checks that pixels survive the trip from memory to a PNG file and back. The first test draws on
 * an Offscreen's canvas, saves a frame and compares the decoded file with Pixel() at each
 * position; the second hands hand-filled surfaces straight to WritePng. Both compare with
 * tolerance 0, since PNG is lossless. Failures must surface as std::runtime_error, for an
 * unsupported pixel format as for a missing folder.
 */
#include "engine/platform/Offscreen.h"

#include "engine/platform/PngFile.h"
#include "engine/platform/TextRenderer.h"
#include "tests/engine/platform/RenderFixture.h"
#include "tests/support/PngRead.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace pm;
using namespace pm::test;

namespace {

TEST(Offscreen, PixelsAndPngShowWhatWasDrawn) {
    Offscreen screen(64, 32);
    SoftwareCanvas& canvas = screen.Canvas();
    canvas.Fill({0, 0, 64, 32}, {10, 20, 30, 255}, false);
    canvas.Fill({40, 8, 10, 10}, {200, 100, 50, 255}, true);
    EXPECT_TRUE(ColorNear(screen.Pixel(45, 12), {200, 100, 50, 255}, 0));
    EXPECT_TRUE(ColorNear(screen.Pixel(5, 5), {10, 20, 30, 255}, 0));
    // x runs from 0 to 63, so 64 is just past the right edge; reading there must give transparent
    // black.
    EXPECT_TRUE(ColorNear(screen.Pixel(64, 0), {0, 0, 0, 0}, 0));

    // Half-transparent pixels too: the file holds straight alpha, as Pixel() reads it.
    canvas.Fill({0, 24, 20, 8}, {90, 180, 60, 128}, false);
    // Covers x 10 to 39 and y 20 to 29, so it lands on the opaque background and also on the
    // translucent strip, where they share x 10 to 19 and y 24 to 29.
    canvas.Fill({10, 20, 30, 10}, {255, 255, 255, 64}, true);

    TempDir dir;
    screen.SavePng(dir / "frame.png");
    auto read = ReadPng(dir / "frame.png");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->w, 64);
    ASSERT_EQ(read->h, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const auto* p = static_cast<const Uint8*>(read->pixels) + y * read->pitch + x * 4;
            ASSERT_TRUE(ColorNear({p[0], p[1], p[2], p[3]}, screen.Pixel(x, y), 0)) << "at " << x << "," << y;
        }
}

TEST(PngFile, WritesOpaqueAndTranslucentSurfacesAndRefusesOtherFormats) {
    TempDir dir;
    SurfacePtr rgb(SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 24, SDL_PIXELFORMAT_RGB24));
    SurfacePtr rgba(SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Gives the six pixels the values 7, 47, 87, 127, 167 and 207, all distinct and within
            // a byte, so swapped rows or columns would show.
            const Uint8 v = static_cast<Uint8>(40 * (y * 3 + x) + 7);
            // Three RGB24 pixels take 9 bytes but SDL pads the row, so rows must be stepped by
            // pitch and not by width.
            auto* c = static_cast<Uint8*>(rgb->pixels) + y * rgb->pitch + x * 3;
            c[0] = v, c[1] = static_cast<Uint8>(255 - v), c[2] = static_cast<Uint8>(v / 2);
            auto* d = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
            d[0] = v, d[1] = static_cast<Uint8>(255 - v), d[2] = static_cast<Uint8>(v / 2), d[3] = static_cast<Uint8>(v);
        }
    for (SDL_Surface* written : {rgb.get(), rgba.get()}) {
        const bool alpha = written == rgba.get();
        SCOPED_TRACE(alpha ? "RGBA32" : "RGB24");
        WritePng(written, dir / "small.png");
        auto read = ReadPng(dir / "small.png");
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->w, 3);
        ASSERT_EQ(read->h, 2);
        const int bytes = alpha ? 4 : 3;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const auto* want = static_cast<const Uint8*>(written->pixels) + y * written->pitch + x * bytes;
                const auto* got = static_cast<const Uint8*>(read->pixels) + y * read->pitch + x * 4;
                // The decoded image has four bytes per pixel for either source; RGB24 has no alpha
                // to compare, so 255 is expected.
                EXPECT_TRUE(ColorNear({got[0], got[1], got[2], got[3]},
                                      {want[0], want[1], want[2], alpha ? want[3] : Uint8{255}}, 0));
            }
    }
    SurfacePtr bgra(SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_BGRA32));
    try {
        WritePng(bgra.get(), dir / "bgra.png");
        ADD_FAILURE() << "a BGRA32 surface was written";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("not RGBA32 or RGB24"));
    }
    // The refusal must also leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "bgra.png"));
}

TEST(Offscreen, SavingIntoAMissingFolderThrows) {
    Offscreen screen(8, 8);
    EXPECT_THROW(screen.SavePng("/nonexistent/folder/frame.png"), std::runtime_error);
}

}  // namespace
