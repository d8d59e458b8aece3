#pragma once
// The command line of `pathmerge`.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pm::app {

struct CommandLine {
    bool headless = false;
    int width = 540;
    int height = 960;
    bool sizeGiven = false;
    std::string dataDir;
    std::string settingsFile;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::optional<uint64_t> frames;
    std::optional<int> autoplay;
    std::string screenshot;
    // --screenshot-at FRAME:FILE, in frame order.
    std::vector<std::pair<uint64_t, std::string>> screenshotsAt;
    std::string rewardUrl;
    std::string timeUrl;
    std::string renderer;  // "auto", "gpu" or "software"; empty keeps the setting
    std::string recordFile;
    std::string replayFile;
};

// Parses argv; on bad usage prints a message naming the flag and exits with status 2
// (--help prints the usage and exits with 0).
CommandLine ParseCommandLine(int argc, char** argv);

}  // namespace pm::app
