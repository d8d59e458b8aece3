// One whole move of the headless game: pointer drag, touch commands, merge, settlement, fall, refill and
// every store write, without drawing.
#include "bench/BenchGame.h"
#include "game/board/IStage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

namespace {

using namespace pm;
using pm::bench::BenchGame;

// Two neighbouring cells the board lets the player connect.
std::optional<std::pair<Crood, Crood>> Pair(BenchGame& game) {
    auto& m = dynamic_cast<IStageMatrix&>(game.Get<IStage>());
    IStage& s = game.Get<IStage>();
    // Four steps cover all eight neighbours, as the opposite four would give the same two cells
    // the other way round: (1, 1) and (0, 0) already meet from (0, 0) by {1, 1}. A step may leave
    // the board, so validity is tested before CanConnect.
    for (int y = 0; y < s.Row(); ++y)
        for (int x = 0; x < s.Column(); ++x)
            for (Crood d : {Crood{1, 0}, Crood{0, 1}, Crood{1, 1}, Crood{-1, 1}})
                if (m.IsValidCrood(Crood{x, y} + d) && m.CanConnect(1, Crood{x, y}, Crood{x, y} + d))
                    return std::make_pair(Crood{x, y}, Crood{x, y} + d);
    return std::nullopt;
}

void BM_WholeMove(benchmark::State& state) {
    BenchGame game;
    // Settling here keeps the start's remaining work out of the first timed move.
    if (!game.Game().Settle()) {
        state.SkipWithError("the board did not settle after the start");
        return;
    }
    int64_t moves = 0;
    for (auto _ : state) {
        // Looked up afresh each time, because the last move changed the board.
        auto pair = Pair(game);
        if (!pair) {
            state.SkipWithError("no move left");
            break;
        }
        game.Game().Drag({pair->first, pair->second});
        if (!game.Game().Settle()) {
            state.SkipWithError("the board did not settle after a move");
            break;
        }
        ++moves;
    }
    // The lower bound of 1 avoids dividing by zero when the very first move fails.
    state.counters["frames/move"] = benchmark::Counter(
        static_cast<double>(game.GetEngine().Clock().FrameCount()) / std::max<int64_t>(moves, 1));
}
BENCHMARK(BM_WholeMove)->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5);

}  // namespace
