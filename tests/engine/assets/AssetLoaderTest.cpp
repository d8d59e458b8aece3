#include "engine/assets/AssetLoader.h"
#include "engine/assets/NodePool.h"
#include "engine/core/FrameScheduler.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>

using namespace pm;

namespace {

void WritePng(const std::filesystem::path& file, int w, int h, uint32_t rgba) {
    std::filesystem::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, rgba >> 24, (rgba >> 16) & 255, (rgba >> 8) & 255, rgba & 255));
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    SDL_FreeSurface(s);
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

struct AssetFixture : ::testing::Test {
    test::TempDir dir;
    VirtualClock clock;
    FrameScheduler scheduler{clock};
    FrameScheduler::Scope scope{scheduler};
    AssetLoader loader{dir.Path(), nullptr};

    void SetUp() override {
        WritePng(dir / "Dynamic/AtlasBlock.png", 64, 32, 0xff0000ff);
        WriteText(dir / "Dynamic/AtlasBlock.json", R"({"image": "AtlasBlock.png", "pixelsPerUnit": 32,
            "sprites": {"1": {"x": 0, "y": 0, "w": 32, "h": 32}, "pp": {"x": 32, "y": 0, "w": 32, "h": 32, "pivotY": 0.25}}})");
        WritePng(dir / "Dynamic/bg1.png", 8, 16, 0x00ff00ff);
        WriteText(dir / "templates/Game/Node.json", R"({"name": "Node", "position": [1, 2, 10], "children": [
            {"name": "Icon", "sprite": {"key": "Dynamic/AtlasBlock", "name": "1", "color": "#FF000080"}},
            {"name": "Text", "text": {"text": "2", "fontSize": 60, "bold": true, "color": "#112233"}},
            {"name": "Sound", "active": false, "toggle": {"isOn": true}, "children": [{"name": "On"}, {"name": "Off"}]}]})");
    }
    void Frame() {
        clock.BeginFrame();
        scheduler.RunActions();
        scheduler.FireTimers();
    }
};

}  // namespace

TEST_F(AssetFixture, TemplateBuildsANodeTreeFoundByName) {
    auto node = loader.Instantiate("Game/Node");
    EXPECT_EQ(node->Name(), "Node");
    EXPECT_EQ(node->position, Vec3(1, 2, 10));
    Node* icon = node->Find("Icon");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->GetSprite(), nullptr);
    EXPECT_EQ(icon->GetSprite()->frame.rect, (RectI{0, 0, 32, 32}));
    EXPECT_EQ(icon->GetSprite()->frame.pixelsPerUnit, 32.f);
    EXPECT_NEAR(icon->GetSprite()->color.a, 128 / 255.f, 1e-6);
    ASSERT_NE(node->Find("Text")->GetText(), nullptr);
    EXPECT_EQ(node->Find("Text")->GetText()->text, "2");
    EXPECT_TRUE(node->Find("Text")->GetText()->bold);
    Node* toggle = node->Find("Sound");
    EXPECT_FALSE(toggle->activeSelf);
    EXPECT_TRUE(node->Find("Sound/On")->activeSelf);
    EXPECT_FALSE(node->Find("Sound/Off")->activeSelf);
}

TEST_F(AssetFixture, AtlasSpritesAndReleaseLeaveTheCache) {
    auto atlas = loader.LoadAtlas("Dynamic/AtlasBlock");
    EXPECT_EQ(atlas->Get("pp").pivot.y, 0.25f);
    EXPECT_FALSE(atlas->Get("missing"));
    auto again = loader.LoadAtlas("Dynamic/AtlasBlock");
    EXPECT_EQ(atlas.get(), again.get());
    loader.Release("Dynamic/AtlasBlock");
    EXPECT_TRUE(loader.IsCached("Dynamic/AtlasBlock"));
    loader.Release("Dynamic/AtlasBlock");
    EXPECT_FALSE(loader.IsCached("Dynamic/AtlasBlock"));
    EXPECT_EQ(loader.LoadSprite("Dynamic/bg1").rect, (RectI{0, 0, 8, 16}));
}

TEST_F(AssetFixture, MissingAssetsAreClearErrors) {
    EXPECT_THROW(loader.Instantiate("UI/Nothing"), AssetError);
    EXPECT_THROW(loader.LoadSprite("Dynamic/none"), AssetError);
    WriteText(dir / "templates/UI/Broken.json", "{ not json");
    EXPECT_THROW(loader.Instantiate("UI/Broken"), AssetError);
}

TEST_F(AssetFixture, AsynchronousLoadCompletesOnALaterFrame) {
    auto load = loader.InstantiateAsync("Game/Node");
    EXPECT_FALSE(load.IsDone());
    Frame();
    Frame();
    ASSERT_TRUE(load.IsDone());
    EXPECT_NE(load.Get()->Find("Icon"), nullptr);
}

TEST_F(AssetFixture, PoolPreloadsAtMostKPerFrameAndReusesReturnedNodes) {
    Node holder("Pool"), board("Board");
    NodePool pool(loader, "Game/Node", holder);
    auto preload = pool.PreLoad(12, 5);
    EXPECT_EQ(pool.IdleCount(), 5u);
    Frame();
    EXPECT_EQ(pool.IdleCount(), 10u);
    EXPECT_FALSE(preload.IsDone());
    Frame();
    EXPECT_TRUE(preload.IsDone());
    EXPECT_EQ(pool.IdleCount(), 12u);

    Node& rented = pool.Rent(board);
    EXPECT_EQ(rented.Parent(), &board);
    EXPECT_TRUE(rented.activeSelf);
    pool.Return(rented);
    EXPECT_EQ(rented.Parent(), &holder);
    EXPECT_FALSE(rented.activeSelf);
    EXPECT_EQ(&pool.Rent(board), &rented);
    EXPECT_EQ(pool.CreatedCount(), 12u);
}
