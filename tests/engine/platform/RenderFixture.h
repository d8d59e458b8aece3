/*
 * Gives renderer tests a scene to draw and the means to check it. Textures are painted pixel by
 * pixel in code and wrapped in a SpriteFrame, then hung on nodes under the world or UI root.
 * Draw() renders both trees through their cameras into the offscreen canvas, and Pixel() with
 * ColorNear checks the result. Pixel() shows the state of the last Draw(), so draw again after
 * changing a node.
 */
#pragma once
// A small offscreen scene for renderer tests: textures made in code, both cameras, pixel checks.
#include "engine/platform/Offscreen.h"
#include "engine/platform/SceneRenderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/Texture.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <spdlog/fmt/fmt.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace pm::test {

// Absolute paths, so tests that draw text depend on these DejaVu files being installed there.
inline constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

inline constexpr SDL_Color kRed{255, 0, 0, 255};
inline constexpr SDL_Color kGreen{0, 255, 0, 255};
inline constexpr SDL_Color kBlue{0, 0, 255, 255};
inline constexpr SDL_Color kWhite{255, 255, 255, 255};
inline constexpr SDL_Color kYellow{255, 255, 0, 255};
inline constexpr SDL_Color kBackground{20, 30, 40, 255};

// An RGBA surface the caller owns, each pixel from `paint`.
inline SDL_Surface* PaintSurface(int w, int h, const std::function<SDL_Color(int x, int y)>& paint) {
    // RGBA32 names a byte order, not a packed integer layout, so byte 0 is red on little and big
    // endian machines alike.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            SDL_Color c = paint(x, y);
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    return s;
}

inline std::shared_ptr<Texture> MakeTexture(int w, int h, const std::function<SDL_Color(int x, int y)>& paint) {
    return std::make_shared<Texture>("test", PaintSurface(w, h, paint));
}

inline std::shared_ptr<Texture> SolidTexture(int w, int h, SDL_Color c) {
    return MakeTexture(w, h, [c](int, int) { return c; });
}

// A frame showing all of the texture.
inline SpriteFrame WholeFrame(std::shared_ptr<Texture> texture, float pixelsPerUnit = SpriteFrame{}.pixelsPerUnit) {
    SpriteFrame frame;
    frame.texture = std::move(texture);
    frame.pixelsPerUnit = pixelsPerUnit;
    return frame;
}

// The tolerance is inclusive and applies to each channel, alpha included: with the default 3, an
// expected 100 accepts 97 to 103.
inline ::testing::AssertionResult ColorNear(SDL_Color actual, SDL_Color expected, int tolerance = 3) {
    auto far = [&](Uint8 a, Uint8 b) { return std::abs(int{a} - int{b}) > tolerance; };
    if (far(actual.r, expected.r) || far(actual.g, expected.g) || far(actual.b, expected.b) ||
        far(actual.a, expected.a)) {
        auto text = [](SDL_Color c) {
            return fmt::format("({},{},{},{})", c.r, c.g, c.b, c.a);
        };
        return ::testing::AssertionFailure() << "colour " << text(actual) << ", expected " << text(expected);
    }
    return ::testing::AssertionSuccess();
}

// 270 x 480 pixels: the UI canvas is scaled by 0.25; the game camera shows 48 pixels per world unit.
struct RenderScene {
    static constexpr int kWidth = 270;
    static constexpr int kHeight = 480;

    // Must stay declared before the renderer, which is built on this screen's canvas; members are
    // initialised in declaration order.
    Offscreen screen{kWidth, kHeight};
    SceneRenderer renderer{screen.Canvas(), kRegularFont, kBoldFont};
    Node world{"World"};
    Node ui{"Canvas"};
    GameCamera camera{kWidth, kHeight};
    UICamera uiCamera{kWidth, kHeight};

    // Gives the UI root the size of the camera's canvas, so that children placed by their parent's
    // size have the full area to refer to.
    RenderScene() { ui.SetSize(uiCamera.CanvasSize()); }

    void Draw() {
        // Clears to kBackground, the colour to expect wherever nothing is drawn.
        renderer.Render(world, camera, ui, uiCamera,
                        Rgba::FromBytes(kBackground.r, kBackground.g, kBackground.b, kBackground.a));
    }
    SDL_Color Pixel(int x, int y) const { return screen.Pixel(x, y); }

    // A UI sprite of the given canvas size at a canvas position.
    Node& UISprite(Node& parent, const std::string& name, std::shared_ptr<Texture> texture, Vec2 size,
                   Vec2 position = {0, 0}) {
        Node& n = parent.AddChild(name);
        n.SetSize(size);
        n.SetPosition({position.x, position.y, 0});
        n.AddSprite().SetFrame(WholeFrame(std::move(texture)));
        return n;
    }
};

}  // namespace pm::test
