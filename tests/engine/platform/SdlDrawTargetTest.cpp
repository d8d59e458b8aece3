// The GPU path's DrawTarget, run over SDL's renderer on a plain surface (there is no GPU here): the scene
// lands where the canvas puts it, in the same colours.
#include "engine/platform/SdlDrawTarget.h"

#include "tests/engine/platform/RenderFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

using namespace pm;
using namespace pm::test;

namespace {

// Builds the same scene twice, draws one copy through the software canvas and the other through
// SdlDrawTarget, and compares chosen pixels. SceneRenderer drives the SDL side, with SDL's
// software renderer writing into a surface the test can read. The surface is declared before the
// renderer that draws into it, so it is also destroyed after it. SDL may hold draw commands back,
// so they are flushed before the first pixel is read.
TEST(SdlDrawTarget, DrawsTheSceneWhereTheCanvasDoes) {
    constexpr int kW = RenderScene::kWidth, kH = RenderScene::kHeight;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32), &SDL_FreeSurface);
    ASSERT_TRUE(surface);
    std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> sdl(SDL_CreateSoftwareRenderer(surface.get()),
                                                                       &SDL_DestroyRenderer);
    ASSERT_TRUE(sdl);
    SdlDrawTarget target(sdl.get());
    EXPECT_EQ(target.Width(), kW);
    EXPECT_FALSE(target.BeginBase({0, 0, 8, 8})) << "a back buffer keeps no base layer";

    RenderScene canvas;
    SceneRenderer renderer(target, kRegularFont, kBoldFont);
    auto build = [](RenderScene& s) {
        Node& tile = s.world.AddChild("Tile");
        tile.SetPosition({1, 1, 0});
        Sprite& sprite = tile.AddSprite();
        sprite.SetFrame(WholeFrame(SolidTexture(10, 10, kRed), 10));
        Node& turned = s.world.AddChild("Turned");
        turned.SetPosition({-1, -1, 0});
        turned.SetRotation({turned.Rotation().x, turned.Rotation().y, 30});
        Sprite& green = turned.AddSprite();
        green.SetFrame(WholeFrame(SolidTexture(10, 10, kGreen), 10));
        green.SetColor({1, 1, 1, 0.5f});
        s.UISprite(s.ui, "Panel", SolidTexture(4, 4, {0, 0, 255, 128}), {400, 200}, {0, -600});
    };
    build(canvas);
    RenderScene twin;  // the scene drawn through the SDL target
    build(twin);
    auto clear = Rgba::FromBytes(kBackground.r, kBackground.g, kBackground.b, kBackground.a);
    // The second frame checks that drawing again over an earlier one gives the same picture.
    for (int frame = 0; frame < 2; ++frame) {
        canvas.Draw();
        renderer.Render(twin.world, twin.camera, twin.ui, twin.uiCamera, clear, SceneRenderer::Target::Unknown);
    }
    SDL_RenderFlush(sdl.get());
    auto shown = [&](int x, int y) {
        // RGBA32 names the order of the bytes in memory, so red, green, blue and alpha are read by
        // index whatever the machine's byte order.
        const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        return SDL_Color{p[0], p[1], p[2], p[3]};
    };
    // Inside each shape and just outside it, away from antialiased edges.
    for (auto [x, y] : {std::pair{183, 192}, {87, 288}, {135, 390}, {10, 10}, {135, 240}, {260, 470}}) {
        // The first two points are the centres of the sprites at (1, 1) and (-1, -1). They lie 96
        // pixels apart for two world units, so a unit is 48 pixels: 135 + 48 = 183 across and 240
        // - 48 = 192 down.
        SCOPED_TRACE(testing::Message() << "at (" << x << ", " << y << ")");
        EXPECT_TRUE(ColorNear(shown(x, y), canvas.Pixel(x, y), 4));
    }
    EXPECT_TRUE(ColorNear(shown(183, 192), kRed));
    EXPECT_FALSE(ColorNear(shown(87, 288), kBackground, 30)) << "the turned half-green sprite shows";
    EXPECT_FALSE(ColorNear(shown(135, 390), kBackground, 30)) << "the see-through panel shows";
}

}  // namespace
