// The window backend on SDL's dummy video driver (no display, no OpenGL): our software renderer draws into
// the window surface, whatever was asked for, and the log says why.
#include "engine/platform/SdlBackend.h"

#include "engine/core/Log.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/TextInput.h"
#include "tests/support/PngRead.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace pm;

namespace {

// Runs SdlBackend without a display and checks what it logs and what reaches the window surface.
// The fixture selects the driver before each test and shuts SDL down after it, while the tests
// make their own backends, draw through Target and hand the changed rectangles to Present. The
// surface is then read from SDL itself, so the checks see what a window would show and not only
// what the canvas holds. When the window surface is replaced, TakeLostFrame reports it once and
// the caller has to draw the whole frame again.
class SdlBackendOnDummy : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        // SDL_Init(0) starts no subsystem, so the driver variable set above is in place before
        // video starts.
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(SdlBackendOnDummy, EveryModeEndsInTheSoftwareRendererWithItsReasonLogged) {
    struct Case {
        RendererMode mode;
        const char* reason;  // part of the logged reason; empty where it depends on the machine
    };
    for (Case c : {Case{RendererMode::Software, "the software renderer was asked for"},
                   Case{RendererMode::Gpu, "no accelerated renderer"}, Case{RendererMode::Auto, ""}}) {
        SCOPED_TRACE(std::string(RendererModeName(c.mode)));
        // The capture has to exist before the backend, because the renderer is chosen and logged
        // while the backend is constructed.
        Log::Capture log;
        SdlBackend backend("test", 64, 48, c.mode);
        EXPECT_FALSE(backend.Choice().gpu);
        EXPECT_TRUE(backend.KeepsFrame());
        EXPECT_TRUE(log.Contains("renderer: software into the window surface"));
        EXPECT_TRUE(log.Contains(c.reason)) << backend.Choice().reason;
    }
}

TEST_F(SdlBackendOnDummy, PresentsDamageToTheWindowSurfaceAndShootsTheFrame) {
    test::TempDir dir;
    SdlBackend backend("test", 64, 48, RendererMode::Software);
    EXPECT_TRUE(backend.TakeLostFrame()) << "the first frame is drawn whole";
    DrawTarget& target = backend.Target();
    target.Fill({0, 0, 64, 48}, {0, 0, 255, 255}, false);
    target.Fill({8, 8, 16, 16}, {255, 0, 0, 255}, true);
    backend.Present({{{0, 0, 64, 48}}, true});
    // A later frame presents only its rectangle; the window surface then shows both.
    target.Fill({40, 20, 8, 8}, {0, 255, 0, 255}, true);
    // Only the green square is passed on, so the red and blue pixels checked below must have
    // survived from the first present.
    backend.Present({{{40, 20, 8, 8}}, false});

    SDL_Surface* shown = SDL_GetWindowSurface(backend.Window());
    ASSERT_NE(shown, nullptr);
    auto pixel = [&](int x, int y) {
        // The pitch counts bytes and may exceed the width times 4, so the row offset is added to a
        // byte pointer before the cast to a 32-bit pixel.
        Uint32 v = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shown->pixels) + y * shown->pitch + x * 4);
        Uint8 red, green, blue;
        SDL_GetRGB(v, shown->format, &red, &green, &blue);
        return std::tuple{red, green, blue};
    };
    EXPECT_EQ(pixel(10, 10), std::tuple(255, 0, 0));
    EXPECT_EQ(pixel(42, 22), std::tuple(0, 255, 0));
    EXPECT_EQ(pixel(60, 40), std::tuple(0, 0, 255));

    auto* canvas = dynamic_cast<SoftwareCanvas*>(&target);
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->Borrowed()) << "an XRGB8888 surface of the window's size is drawn into directly";
    EXPECT_EQ(static_cast<const void*>(canvas->Row(0)), shown->pixels);

    auto file = dir / "shot.png";
    ASSERT_NO_THROW(backend.SaveScreenshot(file));
    auto png = test::ReadPng(file);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 64);
    EXPECT_EQ(png->h, 48);
}

TEST_F(SdlBackendOnDummy, ANewWindowSurfaceIsBoundAndTheFrameDrawnWhole) {
    SdlBackend backend("test", 64, 48, RendererMode::Software);
    ASSERT_TRUE(backend.TakeLostFrame());
    auto& canvas = dynamic_cast<SoftwareCanvas&>(backend.Target());
    Pointer pointer;
    TextInput text;
    struct Step {
        int w, h;
        bool borrowed;  // a surface of another size than the frame gets the frame converted into it
    };
    // The first step makes the surface wider but shorter than the 64 x 48 frame, and the second
    // goes back to the frame's size, where direct drawing has to resume.
    for (Step step : {Step{80, 40, false}, Step{64, 48, true}}) {
        SCOPED_TRACE(std::to_string(step.w) + "x" + std::to_string(step.h));
        SDL_SetWindowSize(backend.Window(), step.w, step.h);
        // The resize reaches the backend through its event loop, so the lost frame is asked for
        // only after this call.
        backend.PumpEvents(pointer, text);
        EXPECT_TRUE(backend.TakeLostFrame());
        EXPECT_FALSE(backend.TakeLostFrame()) << "once";
        EXPECT_EQ(canvas.Borrowed(), step.borrowed);
        canvas.Fill({0, 0, 64, 48}, {0, 0, 255, 255}, false);
        // The red strip covers columns 60 to 63 and rows 30 to 47. On the 80 x 40 surface (62, 35)
        // must still be red, which shows that the frame is placed from the top left without
        // stretching: stretched, that spot would show frame column 49, which is blue.
        canvas.Fill({60, 30, 4, 18}, {255, 0, 0, 255}, false);
        backend.Present({{{0, 0, 64, 48}}, true});
        SDL_Surface* shown = SDL_GetWindowSurface(backend.Window());
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->w, step.w);
        auto pixel = [&](int x, int y) {
            Uint32 v = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shown->pixels) + y * shown->pitch +
                                                        x * 4);
            Uint8 red, green, blue;
            SDL_GetRGB(v, shown->format, &red, &green, &blue);
            return std::tuple{red, green, blue};
        };
        EXPECT_EQ(pixel(10, 10), std::tuple(0, 0, 255));
        EXPECT_EQ(pixel(62, 35), std::tuple(255, 0, 0));
        EXPECT_FALSE(backend.TakeLostFrame()) << "a present to a valid surface loses nothing";
    }
}

}  // namespace
