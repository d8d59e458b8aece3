/*
 * Drives one log folder past its size limit over several lifetimes of the log, then reads back
 * what is left on disk. The event number runs on across the runs, so a lost, repeated or misplaced
 * line shows as a break in the sequence.
 */
#include "game/sdk/AnalyticsLog.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace pm {
namespace {

std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    // A blank or cut-off line makes parse throw and so fails the test; a file that cannot be
    // opened gives an empty list.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(AnalyticsLog, RotatesAtItsLimitKeepingOneOlderFileAcrossRuns) {
    test::TempDir dir;
    VirtualClock clock;
    constexpr uint64_t kLimit = 3000;
    int written = 0;
    // Three runs of 40 events of about 80 bytes: each run starts from the size the last one left.
    for (int run = 0; run < 3; ++run) {
        AnalyticsLog analytics(dir.Path(), clock, kLimit);
        for (int i = 0; i < 40; ++i) analytics.UploadEvent("tick", {{"n", written++}});
    }
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"analytics.jsonl", "analytics.1.jsonl"}));
    EXPECT_LE(std::filesystem::file_size(dir / "analytics.jsonl"), kLimit);
    EXPECT_LE(std::filesystem::file_size(dir / "analytics.1.jsonl"), kLimit);

    std::vector<nlohmann::json> kept = Lines(dir / "analytics.1.jsonl");
    for (auto& line : Lines(dir / "analytics.jsonl")) kept.push_back(line);
    // One run writes 40 events, so more than 40 kept means the files reach back into an earlier
    // run.
    ASSERT_GT(kept.size(), 40u);
    // What is kept must be the newest events without a gap: of 120 written, 46 kept would have to
    // be numbers 74 to 119.
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i]["params"]["n"], written - static_cast<int>(kept.size() - i)) << i;
}

}  // namespace
}  // namespace pm
