// One accepted cash-out in the SQLite review store alone (no HTTP): the checks, the insert and its history line.
#include "server/SqliteReviewStore.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

namespace pm::rewardd {
namespace {

void BM_ReviewStoreSubmitSqlite(benchmark::State& state) {
    // The process id in the name keeps two runs at the same time from sharing one database.
    auto file = std::filesystem::temp_directory_path() / ("review-store-bench-" + std::to_string(getpid()) + ".db");
    {
        SqliteReviewStore store(file);
        Review review;
        review.time = 1'700'000'000;
        review.gameId = "Pathmerge";
        review.account = review.email = "bench@example.com";
        review.currency = "PayPal";
        review.item = "pp_10";
        review.itemValue = 10;
        review.amount = 12.5;
        review.achievement = R"({"RDM_active_day":"3"})";
        int64_t i = 0;
        for (auto _ : state) {
            // A new device id for each submission, so that a limit per device cannot turn the loop
            // into a measure of refusals.
            review.deviceId = "device-" + std::to_string(i++);
            benchmark::DoNotOptimize(store.Submit(review, 5).id);
        }
        state.SetItemsProcessed(state.iterations());
    }
    // The inner scope has closed the store by now. SQLite may leave its write-ahead log and
    // shared-memory files beside the database; removing a file that isn't there is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}
BENCHMARK(BM_ReviewStoreSubmitSqlite);

}  // namespace
}  // namespace pm::rewardd
