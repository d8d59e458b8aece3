// One whole-document update of a saved level (40 cells and its counters, about 1 KB of JSON).
#include "engine/io/Collection.h"
#include "engine/io/DocumentStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace pm {
namespace {

// The shape of the saved level record, so the document is the size the game writes after a move.
struct BenchCell {
    int P = 0;
    int ENodeState = 0;
};
// The macro uses the member names as JSON keys, so renaming a member changes the document. A key
// absent on reading takes the default value.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BenchCell, P, ENodeState)

struct BenchLevel {
    int32_t Id = 1;
    int Level = 1;
    int LevelStep = 0;
    double Score = 0;
    int Multiple = 1;
    std::vector<BenchCell> NodeDbData;
    int ShufflePropCount = 0;
    int FilterPropCount = 0;
    int DoublePropCount = 0;
    int MultiplePropCount = 0;
};
// Only members listed here are written, so a new field must be added to this list to count towards
// the document's size.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BenchLevel, Id, Level, LevelStep, Score, Multiple, NodeDbData,
                                                ShufflePropCount, FilterPropCount, DoublePropCount, MultiplePropCount)

void BM_StoreUpdateSavedLevel(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pathmerge-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    std::filesystem::path folder = pattern;
    {
        // The inner scope ends the collection and then the store before their folder is deleted.
        DocumentStore store(folder / "Data.db");
        Collection<BenchLevel> levels(store, "LevelData");
        BenchLevel level;
        // Values cycle so that the cells differ: cell 12 gets P = 1 + 12 % 11 = 2 and ENodeState =
        // 12 % 4 = 0.
        for (int i = 0; i < 40; ++i) level.NodeDbData.push_back({1 + i % 11, i % 4});
        // The record has to be inserted first, so that the loop measures updates of an existing
        // document.
        levels.Insert(level);
        state.counters["bytes"] = static_cast<double>(nlohmann::json(level).dump().size());
        int move = 0;
        for (auto _ : state) {
            // Each round changes the document, so no update writes the same content as the one
            // before. On move 45, cell 5 gets P = 1 + 45 % 11 = 2 and LevelStep becomes 5.
            ++move;
            level.Score += 12.5;
            level.LevelStep = move % 40;
            level.NodeDbData[static_cast<size_t>(move % 40)].P = 1 + move % 11;
            benchmark::DoNotOptimize(levels.Update(level));
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StoreUpdateSavedLevel)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace pm
