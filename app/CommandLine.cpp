/*
 * Turns argv into a CommandLine, or ends the process with a message on stderr. Numeric and
 * structured options are first taken as plain text and then checked here, so that their format and
 * range rules are stricter than a library conversion. Nothing is returned for bad input, so a
 * caller can rely on the ranges checked here.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <regex>

namespace pm::app {
namespace {

constexpr uint64_t kMaxFrames = 1'000'000'000;
constexpr int kMaxAutoplayMoves = 1'000'000;

[[noreturn]] void BadUsage(const std::string& flag, const std::string& message) {
    std::fprintf(stderr, "pathmerge: %s: %s\n", flag.c_str(), message.c_str());
    std::exit(2);
}

// Plain decimal digits only, from `min` to `max`: no sign, no hexadecimal or octal, no wrapping.
template <class T>
T WholeNumber(const std::string& flag, const std::string& text, T min, T max) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    // from_chars alone would accept "-0" for an int and stop quietly at the x of "12x"; the digit
    // and end tests refuse both. A number too big for T is reported through ec. Leading zeros are
    // fine: "007" is 7.
    if (!digits || ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        BadUsage(flag, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                           ", got '" + text + "'");
    }
    return value;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine c;
    CLI::App cli("Pathmerge: drag a path across equal tiles to merge them.", "pathmerge");
    std::string size, seed, frames, autoplay;
    cli.add_flag("--headless", c.headless, "run without a window or sound, on virtual time");
    cli.add_option("--size", size, "screen size in pixels, WxH (board rows follow the shape)");
    cli.add_option("--data-dir", c.dataDir, "folder for the saved game, preferences and logs");
    cli.add_option("--settings", c.settingsFile, "settings file to use instead of settings.json in the data folder");
    cli.add_option("--seed", seed, "seed of the random source");
    cli.add_option("--frames", frames, "stop after this many frames");
    cli.add_option("--autoplay", autoplay, "let a bot play this many moves");
    cli.add_option("--screenshot", c.screenshot, "write the last frame as a PNG");
    std::vector<std::string> shotsAt;
    cli.add_option("--screenshot-at", shotsAt, "write frame FRAME as a PNG, FRAME:FILE (repeatable)");
    cli.add_option("--reward-url", c.rewardUrl, "base URL of the reward server");
    cli.add_option("--time-url", c.timeUrl, "base URL of the game time server");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help also arrives as an exception and is a kind of ParseError, so it must be caught
        // first or it would be reported as bad usage. The call prints the help text and gives the
        // exit status.
        std::exit(cli.exit(e));
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "pathmerge: %s\n", e.what());
        std::exit(2);
    }
    // Tested by count and not by text, so an option given with an empty value is refused instead
    // of ignored.
    if (cli.count("--seed")) c.seed = WholeNumber<uint64_t>("--seed", seed, 0, UINT64_MAX);
    if (cli.count("--frames")) c.frames = WholeNumber<uint64_t>("--frames", frames, 1, kMaxFrames);
    if (cli.count("--autoplay")) c.autoplay = WholeNumber<int>("--autoplay", autoplay, 0, kMaxAutoplayMoves);
    if (!size.empty()) {
        std::smatch m;
        // At most five digits a side keeps stoi from overflowing. The real limits come after it:
        // "63x960" has the right shape but is refused for its width.
        static const std::regex shape(R"((\d{2,5})x(\d{2,5}))");
        if (!std::regex_match(size, m, shape)) {
            std::fprintf(stderr, "pathmerge: --size: expected WxH in pixels, got '%s'\n", size.c_str());
            std::exit(2);
        }
        c.width = std::stoi(m[1]);
        c.height = std::stoi(m[2]);
        if (c.width < 64 || c.height < 64 || c.width > 8192 || c.height > 8192) {
            std::fprintf(stderr, "pathmerge: --size: each side must be 64 to 8192 pixels, got '%s'\n", size.c_str());
            std::exit(2);
        }
        c.sizeGiven = true;
    }
    for (const std::string& shot : shotsAt) {
        std::smatch m;
        // Splits at the first colon, so the file name may hold more of them: "120:a:b.png" is
        // frame 120 and file "a:b.png". Nine digits always fit the conversion.
        static const std::regex frameFile(R"((\d{1,9}):(.+))");
        if (!std::regex_match(shot, m, frameFile) || std::stoull(m[1]) == 0) {
            std::fprintf(stderr, "pathmerge: --screenshot-at: expected FRAME:FILE with FRAME from 1, got '%s'\n",
                         shot.c_str());
            std::exit(2);
        }
        c.screenshotsAt.emplace_back(std::stoull(m[1]), m[2]);
    }
    // Sorts by frame and then by file name; several files for one frame are all kept.
    std::sort(c.screenshotsAt.begin(), c.screenshotsAt.end());
    // Tells an explicit seed of 0 from no seed at all.
    c.seedGiven = cli.count("--seed") > 0;
    return c;
}

}  // namespace pm::app
