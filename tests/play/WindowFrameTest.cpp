// The window's frame shared with a real X server (Xvfb): after whole and partial presents drawn straight after
// one another, and after the window is resized, the server shows what the canvas drew, pixel for pixel.
#include "engine/platform/Pointer.h"
#include "engine/platform/SdlBackend.h"
#include "engine/platform/TextInput.h"
#include "tests/play/VirtualDisplay.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace pm;
using namespace pm::test;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The first pixel where what the server shows of the window differs from the canvas, or "" when none does.
std::string FirstDifference(const std::string& displayName, SdlBackend& backend, int width, int height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(backend.Window(), &info) || info.subsystem != SDL_SYSWM_X11) return "not an X11 window";
    // The server has processed all the game's requests before it takes another client's.
    XSync(info.info.x11.display, False);
    Display* own = XOpenDisplay(displayName.c_str());
    if (!own) return "cannot open " + displayName;
    XImage* image = XGetImage(own, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::string difference = image ? "" : "the window cannot be read back";
    auto& canvas = dynamic_cast<SoftwareCanvas&>(backend.Target());
    for (int y = 0; image && y < height && difference.empty(); ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long shown = XGetPixel(image, x, y) & 0xffffff, drawn = canvas.Row(y)[x] & 0xffffff;
            if (shown == drawn) continue;
            char text[96];
            std::snprintf(text, sizeof text, "(%d, %d) shows %06lx, the canvas holds %06lx", x, y, shown, drawn);
            difference = text;
            break;
        }
    }
    if (image) XDestroyImage(image);
    XCloseDisplay(own);
    return difference;
}

SDL_Color Shade(int i) {
    return {static_cast<Uint8>(40 + i * 9), static_cast<Uint8>(200 - i * 7), static_cast<Uint8>(i * 11), 255};
}

}  // namespace

TEST(WindowFrame, TheServerShowsWhatTheCanvasDrew) {
    if (std::string missing = VirtualDisplay::Missing({"Xvfb"}); !missing.empty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";
    TempDir dir;
    VirtualDisplay display(dir.Path() / "xvfb.log");
    setenv("DISPLAY", display.Name().c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    // As the game starts SDL: without a session bus, which SDL would otherwise keep open to the end.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    struct QuitSdl {
        ~QuitSdl() { SDL_Quit(); }
    } quitSdl;
    SdlBackend backend("frame test", kWidth, kHeight, RendererMode::Software);
    ASSERT_TRUE(backend.SharesFrameWithServer()) << "Xvfb shares memory with a local client";
    ASSERT_TRUE(backend.KeepsFrame());
    DrawTarget& canvas = backend.Target();

    canvas.Fill({0, 0, kWidth, kHeight}, {200, 30, 30, 255}, false);
    canvas.Fill({100, 60, 50, 40}, {20, 40, 220, 255}, false);
    backend.Present({{{0, 0, kWidth, kHeight}}, true});
    EXPECT_EQ(FirstDifference(display.Name(), backend, kWidth, kHeight), "");

    // Frames drawn one after another with no pause: each waits until the server has read the one before.
    for (int i = 0; i < 24; ++i) {
        backend.PrepareTarget();
        SDL_Rect moved{10 + i * 11, 20 + i * 8, 24, 18};
        canvas.Fill(moved, Shade(i), false);
        backend.Present({{{moved.x, moved.y, moved.w, moved.h}}, false});
    }
    backend.PrepareTarget();
    EXPECT_EQ(FirstDifference(display.Name(), backend, kWidth, kHeight), "");

    // A smaller window keeps the frame: the server shows its part, and nothing put falls outside.
    Pointer pointer;
    TextInput text;
    ASSERT_TRUE(backend.TakeLostFrame());
    SDL_SetWindowSize(backend.Window(), 200, 150);
    for (int i = 0; i < 20 && !backend.TakeLostFrame(); ++i) {
        SDL_Delay(10);
        backend.PumpEvents(pointer, text);
    }
    backend.PrepareTarget();
    canvas.Fill({0, 0, kWidth, kHeight}, {10, 120, 60, 255}, false);
    canvas.Fill({150, 100, 120, 100}, {240, 240, 20, 255}, false);
    backend.Present({{{0, 0, kWidth, kHeight}}, true});
    EXPECT_EQ(FirstDifference(display.Name(), backend, 200, 150), "");
}
