#include "engine/platform/Offscreen.h"

#include "tests/engine/platform/RenderFixture.h"
#include "tests/support/TempDir.h"

#include <SDL_image.h>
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
    EXPECT_TRUE(ColorNear(screen.Pixel(64, 0), {0, 0, 0, 0}, 0));

    TempDir dir;
    screen.SavePng(dir / "frame.png");
    SDL_Surface* loaded = IMG_Load((dir / "frame.png").string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 64);
    EXPECT_EQ(rgba->h, 32);
    const auto* p = static_cast<const Uint8*>(rgba->pixels) + 12 * rgba->pitch + 45 * 4;
    EXPECT_TRUE(ColorNear({p[0], p[1], p[2], p[3]}, {200, 100, 50, 255}, 0));
    SDL_FreeSurface(rgba);
}

TEST(Offscreen, SavingIntoAMissingFolderThrows) {
    Offscreen screen(8, 8);
    EXPECT_THROW(screen.SavePng("/nonexistent/folder/frame.png"), std::runtime_error);
}

}  // namespace
