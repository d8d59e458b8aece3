// One whole move of the headless game: pointer drag, touch commands, merge, settlement, fall, refill and
// every store write, without drawing.
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/shell/Boot.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

using namespace pm;

struct Game {
    std::filesystem::path data;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Boot> boot;
    Task<void> booting;

    Game() {
        char pattern[] = "/tmp/pm-bench-XXXXXX";
        data = mkdtemp(pattern);
        EngineOptions o;
        o.assetRoot = std::filesystem::path(PM_BINARY_DIR) / "assets";
        engine = std::make_unique<Engine>(o);
        Settings settings;
        settings.rewardServerUrl = settings.timeServerUrl = "http://127.0.0.1:9";  // offline: no waits on a peer
        boot = std::make_unique<Boot>(*engine, settings, data);
        booting = boot->Start();
        while (!boot->Manager() || !boot->Manager()->Started()) engine->Frame(false);
        Settle();
    }
    ~Game() {
        boot.reset();
        engine.reset();
        std::filesystem::remove_all(data);
    }
    ServiceRegistry& R() { return *boot->Core(); }
    void Settle() {
        for (int quiet = 0; quiet < 3;) {
            engine->Frame(false);
            quiet = R().Get<ITouch>().IsPolling() ? quiet + 1 : 0;
        }
    }
    Vec2 Screen(Crood c) {
        auto& m = dynamic_cast<IStageMatrix&>(R().Get<IStage>());
        return R().Get<ICamera>().MainCamera().WorldToScreenPoint(m.GetNodePosition(c)).XY();
    }
    std::optional<std::pair<Crood, Crood>> Pair() {
        auto& m = dynamic_cast<IStageMatrix&>(R().Get<IStage>());
        IStage& s = R().Get<IStage>();
        for (int y = 0; y < s.Row(); ++y)
            for (int x = 0; x < s.Column(); ++x)
                for (Crood d : {Crood{1, 0}, Crood{0, 1}, Crood{1, 1}, Crood{-1, 1}})
                    if (m.IsValidCrood(Crood{x, y} + d) && m.CanConnect(1, Crood{x, y}, Crood{x, y} + d))
                        return std::make_pair(Crood{x, y}, Crood{x, y} + d);
        return std::nullopt;
    }
};

void BM_WholeMove(benchmark::State& state) {
    Log::SetQuiet(true);
    Game game;
    int64_t moves = 0;
    for (auto _ : state) {
        auto pair = game.Pair();
        if (!pair) {
            state.SkipWithError("no move left");
            break;
        }
        Pointer& p = game.engine->Input();
        p.Press(game.Screen(pair->first));
        game.engine->Frame(false);
        p.Move(game.Screen(pair->second));
        game.engine->Frame(false);
        p.Release(game.Screen(pair->second));
        game.Settle();
        ++moves;
    }
    state.counters["frames/move"] = benchmark::Counter(
        static_cast<double>(game.engine->Clock().FrameCount()) / std::max<int64_t>(moves, 1));
}
BENCHMARK(BM_WholeMove)->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5);

}  // namespace
