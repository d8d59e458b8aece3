// Cost of one Tweener update with 1,000 tweens running, as a busy board and its panels have.
#include "engine/scene/Node.h"
#include "engine/tween/Tweener.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 1,000 endless moves: the plain per-tween cost.
void BM_TweenerUpdate1000Moves(benchmark::State& state) {
    pm::Node root("Root");
    pm::Tweener tweener;
    for (int i = 0; i < 1000; ++i) {
        pm::Node& n = root.AddChild("Tile" + std::to_string(i));
        tweener.Move(n, {1.8f * (i % 5), 1.8f * (i / 5 % 8), 0}, 0.444).SetEase(pm::Ease::OutBounce).SetLoops(-1);
    }
    tweener.Update(0);
    for (auto _ : state) tweener.Update(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TweenerUpdate1000Moves)->Repetitions(10)->ReportAggregatesOnly(true);

// 1,000 endless animations of the game's kinds: moves, scales, punches, and two-step sequences
// with a callback (as the select pulse and the coin flights).
void BM_TweenerUpdate1000Mixed(benchmark::State& state) {
    pm::Node root("Root");
    pm::Tweener tweener;
    int calls = 0;
    for (int i = 0; i < 1000; ++i) {
        pm::Node& n = root.AddChild("Tile" + std::to_string(i));
        n.AddCanvasGroup();
        switch (i % 4) {
            case 0: tweener.Move(n, {1.8f, 3.6f, 0}, 0.444).SetEase(pm::Ease::OutBounce).SetLoops(-1); break;
            case 1: tweener.FadeGroup(n, 0.f, 0.3).SetLoops(-1, pm::LoopType::Restart); break;
            case 2: tweener.PunchScale(n, {0.1f, 0.1f, 0.1f}, 0.5, 1, 0).SetLoops(-1); break;
            case 3: {
                auto s = tweener.CreateSequence();
                s.Append(tweener.Scale(n, 1.2f, 0.33))
                    .Append(tweener.Scale(n, 1.1f, 0.33))
                    .AppendCallback([&calls] { ++calls; })
                    .SetLoops(-1);
                break;
            }
        }
    }
    tweener.Update(0);
    for (auto _ : state) tweener.Update(1.0 / 60);
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TweenerUpdate1000Mixed)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
