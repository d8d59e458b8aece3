// Headless frames of the whole game with its HUD while a 25-coin reward flight, a tip and the 2048 firework play
// over the board, drawn every frame: the median and the worst of 600 frames, in milliseconds of the main thread's
// CPU time (the machine's other load does not count), and the median of the frames in which the tip fades;
// effects 0 is the still board with the HUD.
#include "bench/BenchGame.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/reward/IEffect.h"
#include "game/reward/IRewardAnimationCon.h"
#include "game/shell/EventTip.h"
#include "game/ui/TipUI.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

using namespace pm;
using pm::bench::BenchGame;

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

// The started game with its tutorial closed and the board's entry over.
struct HudGame {
    BenchGame bench;

    HudGame(int width, int height) : bench(width, height) {
        bench.Game().Start();
        bench.Game().Frames(120);
    }

    void PlayEffects() {
        auto& matrix = dynamic_cast<IStageMatrix&>(bench.Get<IStage>());
        const Vec3 balance = bench.Get<ICamera>().UIScreenToWorldPoint({-380, 860, 0});
        bench.Get<IRewardAnimationCon>().PlayPPAnim(matrix.GetNodePosition({1, 1}), balance, 25, nullptr);
        bench.Get<IEffect>().PlayMaxValueEffect(matrix.GetNodePosition({2, 3}));
    }
    void ShowTip() { bench.GetEngine().Bus().Publish(EventTip("Watch a video to get the prop")); }
    bool TipFading() {
        const Node* text = bench.GetEngine().UIRoot().Find("TipUI/Background/Text");
        if (!text || !text->ActiveInHierarchy() || !text->GetText()) return false;
        const float a = text->GetText()->Color().a;
        return a > 0.f && a < 1.f;
    }
};

double Median(std::vector<double> ms) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void BM_HudFrameWithCoinFlightTipAndFirework(benchmark::State& state) {
    HudGame game(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool withEffects = state.range(2) != 0;
    std::vector<double> ms, fading;
    for (auto _ : state) {
        ms.clear();
        fading.clear();
        for (int frame = 0; frame < kFrames; ++frame) {
            if (withEffects && frame % kReplayFrames == 0) game.PlayEffects();
            if (withEffects && frame % kTipFrames == 0) game.ShowTip();
            double start = ThreadMs();
            game.bench.GetEngine().Frame(true);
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
