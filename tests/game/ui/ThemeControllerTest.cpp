/*
 * Checks that block sprites come out of an atlas and that a theme event switches the stored theme
 * and tells the screen about it. Each test writes a small atlas to a temporary folder and builds
 * the controller over a real loader, store and event bus. The registry starts without an
 * IResolution, so a test chooses whether the event finds one. Destroying the controller must
 * release the atlas and end its subscription.
 */
#include "game/ui/ThemeController.h"

#include "engine/core/FrameScheduler.h"
#include "game/board/IScreen.h"
#include "game/persist/GlobalController.h"
#include "game/persist/WriteableManager.h"
#include "game/shell/Events.h"
#include "engine/platform/PngFile.h"
#include "engine/platform/TextRenderer.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace pm {
namespace {

// Stands in for the screen and records each SetTheme call with its animation flag, so a test can
// compare order and arguments. The other calls do nothing.
class FakeResolution : public IResolution {
public:
    Task<void> PreLoad() override { co_return; }
    void Init(int, int, Bounds) override {}
    void SetTheme(int id, bool isNeedAnim) override { calls.emplace_back(id, isNeedAnim); }
    std::vector<std::pair<int, bool>> calls;
};

class ThemeControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto folder = assets.Path() / "Dynamic";
        std::filesystem::create_directories(folder);
        // Two 32 by 32 sprites side by side: "1" on the left and "pp" starting at x 32.
        SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_RGBA32));
        WritePng(s.get(), folder / "AtlasBlock.png");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the loader can read it.
        std::ofstream(folder / "AtlasBlock.json") << R"({"image": "AtlasBlock.png", "sprites": {
            "1": {"x": 0, "y": 0, "w": 32, "h": 32}, "pp": {"x": 32, "y": 0, "w": 32, "h": 32}}})";

        TimeHelper::Reset();
        serverTime = TimeHelper::Use(http, clock, "");
        TimeHelper::GameStartStamp = 1767225600;
        ASSERT_FALSE(store.Start().Get().has_value());
        global = std::make_unique<GlobalController>(store, bus);
        theme = std::make_unique<ThemeController>(*global, loader, bus, registry);
    }
    void TearDown() override {
        theme.reset();
        TimeHelper::Reset();
    }

    test::TempDir assets;
    test::TempDir data;
    VirtualClock clock;
    FrameScheduler scheduler{clock};
    FrameScheduler::Scope scope{scheduler};
    HttpClient http;
    TimeHelper::Binding serverTime;
    EventBus bus;
    ServiceRegistry registry;
    WriteableManager store{data.Path()};
    AssetLoader loader{assets.Path(), nullptr};
    std::unique_ptr<GlobalController> global;
    std::unique_ptr<ThemeController> theme;
};

TEST_F(ThemeControllerTest, BlockSpritesComeFromThePreloadedAtlas) {
    Task<void> preload = theme->PreLoad();
    // The preload finishes over several frames, and firing timers is enough to move it on.
    while (!preload.IsDone()) {
        clock.BeginFrame();
        scheduler.FireTimers();
    }
    preload.Get();
    SpriteFrame pp = theme->GetBlockSpr("pp");
    ASSERT_TRUE(pp);
    EXPECT_EQ(pp.name, "pp");
    EXPECT_EQ(pp.rect, (RectI{32, 0, 32, 32}));
    EXPECT_EQ(theme->GetBlockSpr("1").rect, (RectI{0, 0, 32, 32}));
    EXPECT_EQ(theme->GetPositivesColor(), Rgba::White());
    EXPECT_EQ(theme->GetNegativesColor(), Rgba::White());
}

TEST_F(ThemeControllerTest, ASpriteAskedBeforeThePreloadStillArrives) {
    // No frame runs here, so the sprite request itself must load the atlas when the preload has
    // not.
    EXPECT_EQ(theme->GetBlockSpr("pp").rect, (RectI{32, 0, 32, 32}));
    EXPECT_TRUE(loader.IsCached("Dynamic/AtlasBlock"));
    // The controller was holding the atlas; once it is gone the loader drops it from its cache.
    theme.reset();
    EXPECT_FALSE(loader.IsCached("Dynamic/AtlasBlock"));
}

TEST_F(ThemeControllerTest, ThemeEventChangesTheThemeAndCrossFadesTheBackground) {
    FakeResolution resolution;
    // Bound after the controller was built, so the controller has to look it up when the event
    // arrives.
    registry.BindInstance<IResolution>(resolution);
    // The theme goes from 1 to 2, and the second event brings it back to 1. Both reach the screen
    // with animation on.
    bus.Publish(EventNames::U2GTheme);
    EXPECT_EQ(global->ThemeId(), 2);
    bus.Publish(EventNames::U2GTheme);
    EXPECT_EQ(global->ThemeId(), 1);
    EXPECT_EQ(resolution.calls, (std::vector<std::pair<int, bool>>{{2, true}, {1, true}}));

    theme.reset();
    // With the controller gone nobody handles the event: the theme stays 1 and no third call is
    // recorded.
    bus.Publish(EventNames::U2GTheme);
    EXPECT_EQ(global->ThemeId(), 1);
    EXPECT_EQ(resolution.calls.size(), 2u);
}

TEST_F(ThemeControllerTest, ThemeEventWithoutAScreenFitStillChangesTheTheme) {
    bus.Publish(EventNames::U2GTheme);
    EXPECT_EQ(global->ThemeId(), 2);
}

}  // namespace
}  // namespace pm
