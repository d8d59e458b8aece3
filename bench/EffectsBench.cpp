// Headless frames of the whole game while a 25-coin reward flight and the 2048 firework play over the board,
// drawn every frame: the median and the worst of 600 frames, in milliseconds of the main thread's CPU time (the
// machine's other load does not count); effects 0 is the still board.
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/reward/IEffect.h"
#include "game/reward/IRewardAnimationCon.h"
#include "game/shell/Boot.h"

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
        for (int i = 0; i < 120; ++i) engine->Frame(false);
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
};

void BM_FrameWithCoinFlightAndFirework(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool withEffects = state.range(2) != 0;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int frame = 0; frame < kFrames; ++frame) {
            if (withEffects && frame % kReplayFrames == 0) game.PlayEffects();
            double start = ThreadMs();
            game.engine->Frame(true);
            ms.push_back(ThreadMs() - start);
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

BENCHMARK(BM_FrameWithCoinFlightAndFirework)
    ->ArgNames({"w", "h", "effects"})
    ->Args({1080, 1920, 1})
    ->Args({540, 960, 1})
    ->Args({1080, 1920, 0})
    ->Args({540, 960, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
