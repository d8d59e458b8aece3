// The executable as a player or a script runs it: shapes, screenshots, the summary line, bad usage.
#include "tests/support/PngRead.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace pm::test;

namespace {

// Runs the built game as a separate process and judges it only by what a script could see: exit
// status, error output, the JSON summary that ends standard output, and the files left in the data
// folder. Status 0 is a completed run, 1 a run that failed on a file or store, and 2 a flag or
// setting that was refused. The tests give each run a temporary data folder, so no saved game
// leaks in from elsewhere. LastJsonLine skips whatever was printed before the summary and throws
// if the last line is not JSON.
nlohmann::json LastJsonLine(const std::string& out) {
    auto end = out.find_last_not_of('\n');
    // Searching back from the last character that is not a newline finds the break before the
    // final line. For "log\n{}\n" that break is at 3, so parsing starts at 4. With a single line
    // there is no break and parsing starts at 0.
    auto start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1));
}

}  // namespace

TEST(CommandLine, HeadlessRunWritesAFullSizeScreenshotAndTheSummary) {
    TempDir dir;
    auto shot = (dir / "out.png").string();
    auto r = RunProcess({GameBinary(), "--headless", "--frames", "60", "--screenshot", shot, "--data-dir",
                         (dir / "data").string(), "--seed", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto summary = LastJsonLine(r.out);
    EXPECT_EQ(summary["frames"], 60);
    // 60 frames make one virtual second, so time follows the frame count and not the clock of the
    // machine.
    EXPECT_NEAR(summary["virtualSeconds"].get<double>(), 1.0, 1e-6);
    EXPECT_EQ(summary["rows"], 7);
    // Seven rows of five columns.
    EXPECT_EQ(summary["board"].size(), 35u);
    auto png = ReadPng(shot);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 1080);
    EXPECT_EQ(png->h, 1920);
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "Data.db"));
}

// The advert SDK's callbacks come from the mediation stand-in's own thread; a seeded game on virtual time
// still plays and reports the same each time.
TEST(CommandLine, ASeededHeadlessGameIsTheSameEachTime) {
    std::vector<std::string> summaries, reports;
    for (int run = 0; run < 2; ++run) {
        // A new folder for each run, otherwise the second would continue the first one's saved
        // game and the two could not match.
        TempDir dir;
        // Both addresses point at a loopback port where the test starts no server, so no reply
        // from outside can make the runs differ.
        auto r = RunProcess({GameBinary(), "--headless", "--autoplay", "40", "--data-dir", dir.Path().string(),
                             "--seed", "5", "--reward-url", "http://127.0.0.1:1", "--time-url", "http://127.0.0.1:1"});
        ASSERT_EQ(r.status, 0) << r.err;
        summaries.push_back(LastJsonLine(r.out).dump());
        std::ifstream in(dir / "analytics.jsonl");
        reports.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(summaries[0], summaries[1]);
    // Shows that advert callbacks did reach the report. Without this, two empty reports would also
    // count as equal.
    EXPECT_NE(reports[0].find("\"ad_load\""), std::string::npos);
    EXPECT_EQ(reports[0], reports[1]);
}

TEST(CommandLine, RowsFollowTheScreenShape) {
    struct Case {
        const char* size;
        int rows;
    };
    // Taller screens get more rows while the columns stay at five: 8 rows give 40 cells and 5 rows
    // give 25.
    for (auto c : {Case{"1080x1920", 7}, Case{"1080x2400", 8}, Case{"1536x2048", 5}}) {
        TempDir dir;
        auto r = RunProcess({GameBinary(), "--headless", "--size", c.size, "--frames", "30", "--data-dir",
                             dir.Path().string()});
        ASSERT_EQ(r.status, 0) << c.size << ": " << r.err;
        auto summary = LastJsonLine(r.out);
        EXPECT_EQ(summary["rows"], c.rows) << c.size;
        EXPECT_EQ(summary["board"].size(), static_cast<size_t>(c.rows * 5)) << c.size;
    }
}

TEST(CommandLine, BadUsageExitsWithTwoNamingTheFlag) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Numbers must be plain decimal digits within range: signs, hex and trailing characters are
    // refused. The 20-digit seed is above the largest unsigned 64-bit value, about 1.8e19, and
    // 00x00 has the right form but no area.
    std::vector<Case> cases = {
        {{"--bogus"}, "--bogus"},
        {{"--size", "big"}, "--size"},
        {{"--size", "00x00"}, "--size"},
        {{"--frames", "-3"}, "--frames"},
        {{"--seed", "x"}, "--seed"},
        {{"--renderer", "fast"}, "--renderer"},
        {{"--seed", "99999999999999999999"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "0x10"}, "--seed"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "99999999999"}, "--frames"},
        {{"--autoplay", "0x5"}, "--autoplay"},
        {{"--autoplay", "99999999999"}, "--autoplay"},
        {{"--autoplay", "+3"}, "--autoplay"},
        {{"--size", "99999x99999"}, "--size"},
        {{"--size", "1080x1920x"}, "--size"},
    };
    for (auto& c : cases) {
        std::vector<std::string> argv = {GameBinary(), "--headless", "--data-dir", dir.Path().string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = RunProcess(argv);
        EXPECT_EQ(r.status, 2) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
}

TEST(CommandLine, SettingsThatDoNotParseExitWithTwoNamingFileAndLine) {
    TempDir dir;
    auto file = dir / "settings.json";
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the game starts. The bad word sits on the third line, which is the line the error
    // must name.
    std::ofstream(file) << "{\n  \"rewardServerUrl\": \"http://127.0.0.1:1\",\n  \"ads\": { oops }\n}\n";
    auto r = RunProcess({GameBinary(), "--headless", "--frames", "1", "--settings", file.string(), "--data-dir",
                         dir.Path().string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(file.string() + ":3"), std::string::npos) << r.err;
}

TEST(CommandLine, SettingsOutOfRangeOrNotAFileExitWithTwo) {
    TempDir dir;
    struct Case {
        std::string contents;  // "" runs against /dev/zero
        std::string mentions;  // "@" stands for the file's path
    };
    // 1e400 is too large for a double, so parsing itself fails and the error has a line number.
    // The next two parse well but are out of range, so the key is named instead. /dev/zero never
    // ends, so it has to be refused before anyone tries to read it whole.
    const Case cases[] = {
        {"{\n  \"ads\": {\n    \"fillRate\": 1e400\n  }\n}\n", "@:3: number overflow"},
        {R"({"ads": {"fillRate": -1}})", "\"ads.fillRate\""},
        {R"({"attribution": {"delaySeconds": 1e12}})", "\"attribution.delaySeconds\""},
        {"", "/dev/zero: is not a regular file"},
    };
    for (const auto& c : cases) {
        auto file = dir / "settings.json";
        std::ofstream(file, std::ios::trunc) << c.contents;
        std::string path = c.contents.empty() ? "/dev/zero" : file.string();
        auto r = RunProcess({GameBinary(), "--headless", "--frames", "1", "--settings", path, "--data-dir",
                             dir.Path().string()});
        std::string mentions = c.mentions;
        // Turns "@:3: number overflow" into the real path followed by the same text. Messages
        // without the sign are compared as they stand.
        if (auto at = mentions.find('@'); at != std::string::npos) mentions.replace(at, 1, path);
        EXPECT_EQ(r.status, 2) << c.mentions << ": " << r.err;
        EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
    }
}

TEST(CommandLine, AScreenshotThatCannotBeWrittenFailsTheRunWithTheReason) {
    TempDir dir;
    // Two different failures: /dev/full can be opened but refuses the data, while the other path
    // has no folder to create the file in.
    for (std::string shot : {std::string("/dev/full"), (dir / "missing" / "out.png").string()}) {
        auto r = RunProcess({GameBinary(), "--headless", "--frames", "2", "--screenshot", shot, "--data-dir",
                             (dir / "data").string()});
        EXPECT_EQ(r.status, 1) << shot;
        EXPECT_NE(r.err.find("--screenshot"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(shot), std::string::npos) << r.err;
        // The summary is still printed when the screenshot fails, so a script gets the results
        // along with status 1.
        EXPECT_EQ(LastJsonLine(r.out)["frames"], 2) << shot;
    }
}

TEST(CommandLine, PreferencesThatCannotBeReadFailTheRunAndAreLeftAlone) {
    TempDir dir;
    // A folder with something in it cannot be read as a file, and the entry inside shows
    // afterwards whether anything was removed or replaced.
    std::filesystem::create_directories(dir / "preferences.json" / "inside");
    auto r = RunProcess({GameBinary(), "--headless", "--frames", "2", "--data-dir", dir.Path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find((dir / "preferences.json").string()), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "preferences.json" / "inside"));
    // Preferences that cannot be read are not treated as corrupt, so nothing may be set aside
    // under such a name.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
}

TEST(CommandLine, AStoreThatCannotBeOpenedIsReportedAndTheRunFails) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Data.db");  // a folder where the store file should be
    auto r = RunProcess({GameBinary(), "--headless", "--frames", "60", "--data-dir", dir.Path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Game.Plugins.WriteableManager --> WriteableManager Error not found"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("could not start"), std::string::npos) << r.err;
}

TEST(CommandLine, ACorruptStoreIsKeptAsideAndTheGameStillStarts) {
    TempDir dir;
    std::ofstream(dir / "Data.db") << "this is not a database, just a file that took its name";
    auto r = RunProcess({GameBinary(), "--headless", "--frames", "30", "--data-dir", dir.Path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LastJsonLine(r.out)["board"].size(), 35u);
    // Only the start of the kept file's name is fixed here, so matching entries are counted. rfind
    // with position 0 matches at the start of the name and nowhere else.
    int keptAside = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind("Data.db.corrupt", 0) == 0) ++keptAside;
    EXPECT_EQ(keptAside, 1);
}

TEST(CommandLine, ARunCutShortWhileTheGameLoadsEndsCleanly) {
    // The lengths stop the run at different points of loading. Being cut short must not be
    // reported as a failed start.
    for (const char* frames : {"1", "3", "8"}) {
        TempDir dir;
        auto r = RunProcess({GameBinary(), "--headless", "--frames", frames, "--data-dir", dir.Path().string()});
        EXPECT_EQ(r.status, 0) << frames << ": " << r.err;
        EXPECT_EQ(r.err.find("could not start"), std::string::npos) << frames << ": " << r.err;
        EXPECT_EQ(LastJsonLine(r.out)["frames"], std::stoi(frames));
    }
}
