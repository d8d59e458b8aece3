/*
 * Runs each fuzz target as an ordinary test over the input files kept for it on disk, so that
 * known inputs are checked without a fuzzer.
 */
#include "engine/core/Log.h"
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pm::fuzz {
namespace {

// Opened in binary mode so that a target sees the file's exact bytes, with no line ending
// conversion.
std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FuzzCorpus : public ::testing::TestWithParam<NamedTarget> {};

// Every seed and every input that once failed goes through its target again, here under the sanitizers of
// the regular builds too.
TEST_P(FuzzCorpus, EveryKeptInputPasses) {
    const NamedTarget& target = GetParam();
    const std::filesystem::path root = std::filesystem::path(PM_SOURCE_DIR) / "fuzz";
    size_t inputs = 0;
    Log::SetSilent(true);
    for (const char* kind : {"corpus", "regressions"}) {
        std::filesystem::path folder = root / kind / target.name;
        // A target need not have both folders, so a missing one is skipped. The count after the
        // loop still fails a target with no inputs at all, which would otherwise pass without
        // testing anything.
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            auto failure = target.run(Read(entry.path()));
            EXPECT_FALSE(failure) << entry.path() << ": " << failure.value_or("");
            ++inputs;
        }
    }
    Log::SetSilent(false);
    EXPECT_GT(inputs, 0u) << "no seed corpus for " << target.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pm::fuzz
