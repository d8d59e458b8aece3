// One save of the board after a move, through the level service: record to JSON and a whole-document update.
#include "game/level/LevelController.h"
#include "game/persist/WriteableManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pm {
namespace {

void BM_LevelSaveMatrix(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pathmerge-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    std::filesystem::path folder = pattern;
    WriteableManager store(folder);
    // A result that tests true means the store did not open. The else branch also gives the level
    // service its own scope, so it is gone before the store it refers to quits.
    if (store.Start().Get()) {
        state.SkipWithError("the store cannot be opened");
    } else {
        Random random(7);
        LevelController level(store, random, [] { return 8; });
        std::vector<NodeDb> board = level.GetData();
        size_t move = 0;
        for (auto _ : state) {
            ++move;
            // One cell changes per save, going round the board with values 1 to 11: move 1 writes
            // 2, move 10 writes 11 and move 11 writes 1.
            board[move % board.size()].P = 1 + static_cast<int32_t>(move % 11);
            level.SaveMatrix(board);
        }
    }
    // Quit comes before the folder is removed, and runs after a failed start too.
    store.Quit();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LevelSaveMatrix)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace pm
