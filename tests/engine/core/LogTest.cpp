/*
 * Writes numbered lines through a size-limited log file over three open and close cycles and
 * checks what remains on disk. The limit forces several rotations, and reopening must carry on
 * from the existing files. Because the lines are numbered in one sequence, a lost, repeated or
 * misplaced line among those kept shows up as a mismatch.
 */
#include "engine/core/Log.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace pm {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

TEST(LogFile, RotatesAtItsLimitKeepingOneOlderFileAcrossRuns) {
    test::TempDir dir;
    constexpr size_t kLimit = 4000;
    const std::string filler(60, 'x');
    Log::SetQuiet(true);
    // Three runs of 50 lines of about 100 bytes each: 15 KB through a 4 KB limit.
    for (int run = 0; run < 3; ++run) {
        Log::OpenFile(dir / "pathmerge.log", kLimit);
        for (int i = 0; i < 50; ++i) Log::Info("run {} line {:02} {}", run, i, filler);
        // Closing ends the run, and the sizes and contents below are read after the last close.
        Log::CloseFile();
    }
    // Quiet mode is set for the whole process, so it is switched back for the tests that follow.
    Log::SetQuiet(false);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"pathmerge.log", "pathmerge.1.log"}));
    EXPECT_LE(std::filesystem::file_size(dir / "pathmerge.log"), kLimit);
    EXPECT_LE(std::filesystem::file_size(dir / "pathmerge.1.log"), kLimit);

    // The two files hold the latest lines, older file first, with none missing in between.
    std::vector<std::string> kept = Lines(dir / "pathmerge.1.log");
    for (auto& line : Lines(dir / "pathmerge.log")) kept.push_back(line);
    ASSERT_GT(kept.size(), 30u);
    EXPECT_NE(kept.back().find("run 2 line 49"), std::string::npos);
    for (size_t i = 0; i < kept.size(); ++i) {
        int number = 150 - static_cast<int>(kept.size() - i);
        std::string expected = fmt::format("run {} line {:02} ", number / 50, number % 50);
        EXPECT_NE(kept[i].find(expected), std::string::npos) << i << ": " << kept[i];
    }
}

}  // namespace
}  // namespace pm
