// The reward flight and the 2048 firework on the real game's screen, as a player sees them.
#include "engine/platform/TextRenderer.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/reward/IEffect.h"
#include "game/reward/IRewardAnimationCon.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/PngRead.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace pm;
using namespace pm::test;

namespace {

// Share of the pixels within `radius` of a screen point whose colour changed between the two pictures.
double ChangedAround(SDL_Surface* a, SDL_Surface* b, Vec2 at, int radius) {
    int changed = 0, total = 0;
    for (int y = static_cast<int>(at.y) - radius; y <= static_cast<int>(at.y) + radius; ++y) {
        for (int x = static_cast<int>(at.x) - radius; x <= static_cast<int>(at.x) + radius; ++x) {
            if (x < 0 || y < 0 || x >= a->w || y >= a->h) continue;
            auto* pa = static_cast<uint8_t*>(a->pixels) + y * a->pitch + x * 4;
            auto* pb = static_cast<uint8_t*>(b->pixels) + y * b->pitch + x * 4;
            ++total;
            if (std::abs(pa[0] - pb[0]) + std::abs(pa[1] - pb[1]) + std::abs(pa[2] - pb[2]) > 24) ++changed;
        }
    }
    return total ? static_cast<double>(changed) / total : 0;
}

// The pictures stay in the build folder, to be looked at.
std::filesystem::path ShotFolder() {
    std::filesystem::path dir = std::filesystem::path(PM_BINARY_DIR) / "effect-shots";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST(EffectsPlay, ACoinFlightAndThe2048FireworkShowOnTheScreen) {
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{540, 960}}) {
        TempDir dir;
        HeadlessGame game(dir.Path(), {}, w, h);
        ASSERT_TRUE(game.Start());
        ASSERT_TRUE(game.Settle());
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const auto before = ShotFolder() / ("still-" + size + ".png");
        ASSERT_TRUE(game.GetEngine().Screenshot(before));

        ICamera& camera = game.Get<ICamera>();
        IStageMatrix& matrix = dynamic_cast<IStageMatrix&>(game.Get<IStage>());
        const Crood burst{2, 3};
        const Vec3 burstAt = matrix.GetNodePosition(burst);
        // From the middle of the board to the top left corner, where a balance sits.
        const Vec3 balance = camera.UIScreenToWorldPoint({-380, 860, 0});
        int landed = 0;
        game.Get<IRewardAnimationCon>().PlayPPAnim(matrix.GetNodePosition({1, 1}), balance, 25,
                                                    [&](int v) { landed += v; });
        game.Get<IEffect>().PlayMaxValueEffect(burstAt);
        game.Frames(22);
        const auto mid = ShotFolder() / ("flight-and-firework-" + size + ".png");
        ASSERT_TRUE(game.GetEngine().Screenshot(mid));

        SurfacePtr a = ReadPng(before), b = ReadPng(mid);
        ASSERT_TRUE(a && b);
        Vec2 fireworkOnScreen = camera.MainCamera().WorldToScreenPoint(burstAt).XY();
        EXPECT_GT(ChangedAround(a.get(), b.get(), fireworkOnScreen, w / 6), 0.15) << size;

        game.Frames(22);
        ASSERT_TRUE(game.GetEngine().Screenshot(ShotFolder() / ("coins-flying-" + size + ".png")));
        game.Frames(70);
        EXPECT_EQ(landed, 20) << "ten coins of two each";
    }
}
