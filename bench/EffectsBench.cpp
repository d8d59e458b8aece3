// Headless frames of the whole game with its HUD while a 25-coin reward flight, a tip and the 2048 firework play
// over the board, drawn every frame: the median and the worst of 600 frames, in milliseconds of the main thread's
// CPU time (the machine's other load does not count), and the median of the frames in which the tip fades;
// effects 0 is the still board with the HUD.
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/reward/IEffect.h"
#include "game/reward/IRewardAnimationCon.h"
#include "game/shell/Boot.h"
#include "game/shell/EventTip.h"
#include "game/ui/TipUI.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using namespace pm;

constexpr int kFrames = 600;
// Both effects start again before the last ones end, so every measured frame shows them.
constexpr int kReplayFrames = 100;
// The tip lives 2.5 s, its last half second fading; it comes back when it has gone.
constexpr int kTipFrames = 150;

double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Game {
    std::filesystem::path data;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Boot> boot;
    Task<void> booting;

    Game(int width, int height) {
        char pattern[] = "/tmp/pm-bench-XXXXXX";
        data = mkdtemp(pattern);
        Log::SetQuiet(true);
        EngineOptions o;
        o.width = width;
        o.height = height;
        o.assetRoot = std::filesystem::path(PM_BINARY_DIR) / "assets";
        engine = std::make_unique<Engine>(o);
        Settings settings;
        settings.rewardServerUrl = settings.timeServerUrl = "http://127.0.0.1:9";  // offline: no waits on a peer
        boot = std::make_unique<Boot>(*engine, settings, data);
        booting = boot->Start();
        while (!boot->Manager() || !boot->Manager()->Started()) engine->Frame(false);
        CloseTutorial();
        for (int i = 0; i < 120; ++i) engine->Frame(false);
    }
    // A new player's first tap closes the tutorial that covers the HUD.
    void CloseTutorial() {
        Node* got = engine->UIRoot().Find("UIGuide/Card/Got");
        if (!got || !got->ActiveInHierarchy()) return;
        const Vec2 canvas = got->WorldPosition();
        const Vec3 screen = engine->UiCamera().CanvasToScreenPoint({canvas.x, canvas.y, 0});
        engine->Input().Press({screen.x, screen.y});
        engine->Frame(false);
        engine->Input().Release({screen.x, screen.y});
        engine->Frame(false);
    }
    ~Game() {
        boot.reset();
        engine.reset();
        std::filesystem::remove_all(data);
    }
    ServiceRegistry& R() { return *boot->Core(); }

    void PlayEffects() {
        auto& matrix = dynamic_cast<IStageMatrix&>(R().Get<IStage>());
        const Vec3 balance = R().Get<ICamera>().UIScreenToWorldPoint({-380, 860, 0});
        R().Get<IRewardAnimationCon>().PlayPPAnim(matrix.GetNodePosition({1, 1}), balance, 25, nullptr);
        R().Get<IEffect>().PlayMaxValueEffect(matrix.GetNodePosition({2, 3}));
    }
    void ShowTip() { engine->Bus().Publish(EventTip("Watch a video to get the prop")); }
    bool TipFading() {
        const Node* text = engine->UIRoot().Find("TipUI/Background/Text");
        if (!text || !text->ActiveInHierarchy() || !text->GetText()) return false;
        const float a = text->GetText()->color.a;
        return a > 0.f && a < 1.f;
    }
};

double Median(std::vector<double> ms) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void BM_HudFrameWithCoinFlightTipAndFirework(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool withEffects = state.range(2) != 0;
    std::vector<double> ms, fading;
    for (auto _ : state) {
        ms.clear();
        fading.clear();
        for (int frame = 0; frame < kFrames; ++frame) {
            if (withEffects && frame % kReplayFrames == 0) game.PlayEffects();
            if (withEffects && frame % kTipFrames == 0) game.ShowTip();
            double start = ThreadMs();
            game.engine->Frame(true);
            ms.push_back(ThreadMs() - start);
            if (game.TipFading()) fading.push_back(ms.back());
        }
    }
    state.counters["median_ms"] = Median(ms);
    state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["tip_fading_median_ms"] = Median(fading);
}

BENCHMARK(BM_HudFrameWithCoinFlightTipAndFirework)
    ->ArgNames({"w", "h", "effects"})
    ->Args({1080, 1920, 1})
    ->Args({540, 960, 1})
    ->Args({1080, 1920, 0})
    ->Args({540, 960, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
