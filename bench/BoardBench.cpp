// The idle hint's search (GetHitCrood) on a full 8-row board: with no move (every start cell walked in vain)
// and on boards of random new-tile values (the usual case, found early).
#include "engine/core/Log.h"
#include "game/board/AdapScreenHelper.h"
#include "tests/game/board/BoardTestKit.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace pm {
namespace {

class BenchBoard {
public:
    explicit BenchBoard(const std::vector<int>& values) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pathmerge-board-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _dir = pattern;
        Log::SetQuiet(true);
        // Eight rows: a 20:9 screen, measured before the camera measures the world's own size.
        AdapScreenHelper::Measure(1080, 2400);
        boardtest::WriteBoardAssets(_dir);
        _world = std::make_unique<boardtest::BoardWorld>(_dir, 1080, 2400);
        _stage = &_world->StartBoard(boardtest::Cells(values), 8);
    }
    ~BenchBoard() {
        _world.reset();
        std::filesystem::remove_all(_dir);
    }
    StageController& Stage() { return *_stage; }

private:
    std::filesystem::path _dir;
    std::unique_ptr<boardtest::BoardWorld> _world;
    StageController* _stage = nullptr;
};

void BM_HintSearchNoMove(benchmark::State& state) {
    std::vector<int> values;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 5; ++x) values.push_back(1 + x % 2 + 2 * (y % 2));
    BenchBoard board(values);
    if (board.Stage().Row() != 8) state.SkipWithError("the board did not get 8 rows");
    for (auto _ : state) benchmark::DoNotOptimize(board.Stage().GetHitCrood());
}
BENCHMARK(BM_HintSearchNoMove);

void BM_HintSearchRandomBoard(benchmark::State& state) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> grade(1, 6);
    std::vector<int> values;
    for (int i = 0; i < 40; ++i) values.push_back(grade(rng));
    BenchBoard board(values);
    for (auto _ : state) benchmark::DoNotOptimize(board.Stage().GetHitCrood());
}
BENCHMARK(BM_HintSearchRandomBoard);

}  // namespace
}  // namespace pm
