// The engine shows a frame only when the scene changed, whatever changed it.
#include "engine/platform/Engine.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

using namespace pm;

namespace {

EngineOptions Headless() {
    EngineOptions o;
    o.width = 270;
    o.height = 480;
    o.assetRoot = std::filesystem::path(PM_BINARY_DIR) / "assets";
    return o;
}

std::shared_ptr<Texture> Square() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 40, 255));
    return std::make_shared<Texture>("square", s);
}

TEST(EngineFrame, FramesAreShownOnlyWhileSomethingChanges) {
    Engine engine(Headless());
    Node& tile = engine.UIRoot().AddChild("Tile");
    tile.SetSize({100, 100});
    SpriteFrame square;
    square.texture = Square();
    tile.AddSprite().SetFrame(square);
    engine.Frame(true);
    EXPECT_EQ(engine.FramesShown(), 1u);
    // The cached face replaces the first draw once; after that nothing changes.
    for (int i = 0; i < 10; ++i) engine.Frame(true);
    uint64_t settled = engine.FramesShown();
    EXPECT_LE(settled, 2u);
    for (int i = 0; i < 10; ++i) engine.Frame(true);
    EXPECT_EQ(engine.FramesShown(), settled);

    // A tween shows a frame while it moves the node, and none once it is done.
    engine.Tweens().Move(tile, {200, 0, 0}, 0.25);
    for (int i = 0; i < 15; ++i) engine.Frame(true);
    EXPECT_GE(engine.FramesShown(), settled + 10);
    for (int i = 0; i < 5; ++i) engine.Frame(true);
    uint64_t moved = engine.FramesShown();
    for (int i = 0; i < 10; ++i) engine.Frame(true);
    EXPECT_EQ(engine.FramesShown(), moved);

    // So does a timer that changes the scene, in the frame it fires.
    engine.Scheduler().After(0.1, [&] { tile.AddText().SetString("2"); });
    for (int i = 0; i < 10; ++i) engine.Frame(true);
    EXPECT_GT(engine.FramesShown(), moved);
}

}  // namespace
