// Recorded runs played again: the same summary and picture, cut-off recordings, refused files, no network.
#include "tests/support/PngRead.h"
#include "tests/support/Process.h"
#include "tests/support/RewardServerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pm::test;

namespace {

std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string LastLine(const std::string& out) {
    auto end = out.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    auto start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

size_t CountLines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

ProcessResult Replay(const std::filesystem::path& recording, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {GameBinary(), "--headless", "--replay", recording.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProcess(argv);
}

}  // namespace

TEST(Replay, ABotGameWithTheRewardLayerOpenReplaysToTheSameSummaryAndPicture) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    auto data = (dir / "data").string();
    std::vector<std::string> online = {"--reward-url", server.BaseUrl(), "--time-url", server.BaseUrl()};
    // A game already under way, so that the recording has to carry its save.
    std::vector<std::string> warmUp = {GameBinary(), "--headless", "--autoplay", "5", "--seed", "2", "--data-dir", data};
    warmUp.insert(warmUp.end(), online.begin(), online.end());
    ASSERT_EQ(RunProcess(warmUp).status, 0);

    auto recording = dir / "game.pmr";
    std::vector<std::string> record = {GameBinary(), "--headless", "--autoplay", "200", "--seed", "11", "--data-dir",
                                       data, "--record", recording.string(), "--screenshot", (dir / "a.png").string()};
    record.insert(record.end(), online.begin(), online.end());
    auto recorded = RunProcess(record);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    auto summary = nlohmann::json::parse(LastLine(recorded.out));
    ASSERT_EQ(summary["rewardStatus"], "RDM_OPEN");
    // Every move the bot made merged, the first after each pause visit too.
    ASSERT_EQ(summary["moves"].get<int>(), 200);
    ASSERT_GT(summary["level"].get<int>(), 1);

    // The server stays up: every request it is sent shows in its log, and a replay must send none.
    auto serverLog = dir / "rewardd.log";
    size_t requestsBefore = CountLines(Slurp(serverLog));
    auto replayed = Replay(recording, {"--screenshot", (dir / "b.png").string()});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(LastLine(replayed.out), LastLine(recorded.out));
    EXPECT_EQ(Slurp(dir / "a.png"), Slurp(dir / "b.png"));
    EXPECT_EQ(CountLines(Slurp(serverLog)), requestsBefore) << Slurp(serverLog);
    // The player's own save is left as the recorded run left it.
    auto again = Replay(recording);
    EXPECT_EQ(LastLine(again.out), LastLine(recorded.out));
}

// Text typed into the cash-out form is part of the recording: the replay fills the form the same way and
// ends with the same summary and picture, with no server.
TEST(Replay, ACashOutTypedIntoTheFormReplaysToTheSameSummaryAndPicture) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    auto recording = dir / "cashout.pmr";
    std::vector<std::string> record = {GameBinary(),        "--headless",      "--autoplay",  "400",
                                       "--seed",            "3",               "--data-dir",  (dir / "data").string(),
                                       "--reward-url",      server.BaseUrl(),  "--time-url",  server.BaseUrl(),
                                       "--record",          recording.string(), "--screenshot", (dir / "a.png").string()};
    auto recorded = RunProcess(record);
    ASSERT_EQ(recorded.status, 0) << recorded.err;

    // The bot typed its account into both fields of the form.
    std::vector<std::string> typed;
    std::istringstream lines(Slurp(recording));
    for (std::string line; std::getline(lines, line);) {
        auto frame = nlohmann::json::parse(line, nullptr, false);
        if (!frame.is_object() || !frame.contains("t")) continue;
        for (const auto& edit : frame["t"])
            if (edit.is_string()) typed.push_back(edit.get<std::string>());
    }
    const std::vector<std::string> twice(2, "autoplay.bot@example.com");
    ASSERT_EQ(typed, twice);

    size_t requestsBefore = CountLines(Slurp(dir / "rewardd.log"));
    auto replayed = Replay(recording, {"--screenshot", (dir / "b.png").string()});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(LastLine(replayed.out), LastLine(recorded.out));
    EXPECT_EQ(Slurp(dir / "a.png"), Slurp(dir / "b.png"));
    EXPECT_EQ(CountLines(Slurp(dir / "rewardd.log")), requestsBefore);
}

TEST(Replay, ACutOffRecordingReplaysUpToItsLastWholeFrame) {
    TempDir dir;
    auto recording = dir / "game.pmr";
    auto recorded = RunProcess({GameBinary(), "--headless", "--autoplay", "20", "--seed", "4", "--data-dir",
                                (dir / "data").string(), "--record", recording.string()});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    std::string text = Slurp(recording);
    // Cut in the middle of a frame line, as a kill between two writes of one line would leave it.
    size_t cut = text.find('\n', text.size() / 2) + 5;
    std::ofstream(dir / "cut.pmr", std::ios::binary) << text.substr(0, cut);
    size_t savedFiles = 0;
    for (size_t at = text.find("{\"data\":"); at != std::string::npos; at = text.find("\n{\"data\":", at + 1)) ++savedFiles;
    size_t wholeFrames = CountLines(text.substr(0, cut)) - 1 - savedFiles;

    auto cutReplay = Replay(dir / "cut.pmr");
    ASSERT_EQ(cutReplay.status, 0) << cutReplay.err;
    EXPECT_NE(cutReplay.err.find("cut off"), std::string::npos) << cutReplay.err;
    auto summary = nlohmann::json::parse(LastLine(cutReplay.out));
    EXPECT_EQ(summary["frames"], wholeFrames);
    // The same as the whole recording stopped at that frame.
    auto stopped = Replay(recording, {"--frames", std::to_string(wholeFrames)});
    EXPECT_EQ(LastLine(stopped.out), LastLine(cutReplay.out));
}

TEST(Replay, ARunKilledWhileRecordingLeavesAPlayableRecording) {
    TempDir dir;
    auto recording = dir / "killed.pmr";
    std::string data = (dir / "data").string();
    pid_t pid = fork();
    if (pid == 0) {
        std::string binary = GameBinary();
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(binary.c_str(), binary.c_str(), "--headless", "--autoplay", "100000", "--data-dir", data.c_str(),
              "--record", recording.c_str(), nullptr);
        _exit(127);
    }
    // Kill it once it has played a while (well before its end).
    for (int i = 0; i < 2000 && (!std::filesystem::exists(recording) || std::filesystem::file_size(recording) < 60000); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto replayed = Replay(recording);
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_GT(nlohmann::json::parse(LastLine(replayed.out))["frames"].get<int>(), 600);
}

TEST(Replay, AForeignOrChangedRecordingIsRefusedWithTwo) {
    TempDir dir;
    auto recording = dir / "game.pmr";
    ASSERT_EQ(RunProcess({GameBinary(), "--headless", "--frames", "30", "--seed", "4", "--data-dir",
                          (dir / "data").string(), "--record", recording.string()})
                  .status,
              0);
    std::string text = Slurp(recording);
    auto spoilt = [&](const std::string& from, const std::string& to, size_t after = 0) {
        std::string t = text;
        auto at = t.find(from, after);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        std::vector<std::string> mentions;
    };
    std::vector<Case> cases = {
        {spoilt("\"version\":\"1.0.0\"", "\"version\":\"0.9.0\""), {"Pathmerge 0.9.0", "this is Pathmerge 1.0.0"}},
        {spoilt("{\"h\":", "{\"p\":[0,5,5],\"h\":", text.size() / 2), {"changed or damaged"}},
        {"not a recording at all\n", {"--replay", "changed or damaged"}},
    };
    for (auto& c : cases) {
        std::ofstream(dir / "bad.pmr", std::ios::binary | std::ios::trunc) << c.text;
        auto r = Replay(dir / "bad.pmr");
        EXPECT_EQ(r.status, 2) << r.err;
        for (auto& m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    auto missing = Replay(dir / "none.pmr");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.pmr"), std::string::npos) << missing.err;
    auto withSeed = Replay(recording, {"--seed", "3"});
    EXPECT_EQ(withSeed.status, 2);
    EXPECT_NE(withSeed.err.find("--seed"), std::string::npos) << withSeed.err;
    // A recording that cannot be written is no silent success.
    auto full = RunProcess({GameBinary(), "--headless", "--frames", "5", "--data-dir", (dir / "full").string(),
                            "--record", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("--record: the recording stopped"), std::string::npos) << full.err;
    auto intoASave = Replay(recording, {"--data-dir", (dir / "data").string()});
    EXPECT_EQ(intoASave.status, 2);
    EXPECT_NE(intoASave.err.find("not empty"), std::string::npos) << intoASave.err;
}

TEST(Replay, AWindowGameUnderAVirtualDisplayReplaysHeadlessToTheSameSummaryAndPicture) {
    TempDir dir;
    auto recording = dir / "window.pmr";
    auto inWindow = [&](std::vector<std::string> args) {
        // SDL's software renderer: the virtual display's GL driver blends a little differently. The X and
        // D-Bus libraries under a window keep allocations to the end, which a sanitizer build would call leaks.
        std::vector<std::string> argv = {"/usr/bin/env", "SDL_RENDER_DRIVER=software", "ASAN_OPTIONS=detect_leaks=0",
                                         "/usr/bin/xvfb-run", "-a",
                                         "-s", "-screen 0 1280x1024x24", GameBinary()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv);
    };
    auto recorded = inWindow({"--autoplay", "6", "--seed", "5", "--size", "540x960", "--data-dir",
                              (dir / "data").string(), "--record", recording.string(), "--screenshot",
                              (dir / "window.png").string()});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    auto replayed = Replay(recording, {"--screenshot", (dir / "headless.png").string()});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(LastLine(replayed.out), LastLine(recorded.out));
    // The picture is the window's scene drawn by the offscreen renderer; the window's own renderer
    // blends into an opaque surface, so its pixels are compared with a window replay below.
    auto shot = ReadPng(dir / "headless.png");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 540);
    EXPECT_EQ(shot->h, 960);
    // Replayed in a window (at the recorded pace), the picture is the recorded one exactly.
    auto again = inWindow({"--replay", recording.string(), "--screenshot", (dir / "again.png").string()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(LastLine(again.out), LastLine(recorded.out));
    EXPECT_EQ(Slurp(dir / "window.png"), Slurp(dir / "again.png"));
}
