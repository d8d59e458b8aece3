// Saves that fail: the player hears of it, the game tries again, and a headless run stops with the reason.
#include "engine/core/Log.h"
#include "engine/io/Collection.h"
#include "engine/io/DocumentStore.h"
#include "game/board/IStage.h"
#include "game/level/ILevel.h"
#include "game/level/LevelData.h"
#include "game/persist/IWriteable.h"
#include "game/persist/WriteableManager.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace pm;
using namespace pm::test;

namespace {

// Skips trailing newlines, then searches backward for the newline before the last line. For
// "log\n{}\n" end is 5 and start is 3, so "{}\n" is parsed. Output of a single line has no such
// newline and is parsed whole. Text that is not JSON throws, which fails the calling test.
nlohmann::json LastJsonLine(const std::string& out) {
    auto end = out.find_last_not_of('\n');
    auto start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1));
}

// Opens a store of its own on the file, so the number comes from disk and not from the running
// game's objects. A missing record yields the score of a default LevelData.
double SavedScore(const std::filesystem::path& folder) {
    DocumentStore store(folder / "Data.db");
    return Collection<LevelData>(store, "LevelData").FindById(1).value_or(LevelData{}).Score;
}

// An ASSERT or FAIL in here leaves only this helper; the calling test runs on, already marked as
// failed.
void PlayOneMove(HeadlessGame& game) {
    IStageMatrix& m = dynamic_cast<IStageMatrix&>(game.Get<IStage>());
    for (int y = 0; y < game.Get<IStage>().Row(); ++y)
        for (int x = 0; x < 4; ++x)
            if (m.CanConnect(1, {x, y}, {x + 1, y})) {
                // One move is enough, and the board has changed after it, so the scan ends here.
                // Settling first lets the caller compare scores once the move is over.
                game.Drag({{x, y}, {x + 1, y}});
                ASSERT_TRUE(game.Settle());
                return;
            }
    FAIL() << "no joinable pair in a row";
}

}  // namespace

TEST(SaveFailure, TheFolderGoneMidGameIsToldAsATipAndTheRetryWritesTheGameBack) {
    TempDir dir;
    auto folder = dir / "data";
    HeadlessGame game(folder);
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Settle());
    std::vector<std::string> tips;
    bool tipPanelOpened = false;
    auto tip = game.GetEngine().Bus().Subscribe<EventTip>([&](const EventTip& e) { tips.push_back(e.TipInfo); });
    // The flag sticks once set: a later event that closes TipUI or opens another panel cannot
    // clear it.
    auto panel = game.GetEngine().Bus().Subscribe<U2UChangeUI>(
        [&](const U2UChangeUI& e) { tipPanelOpened = tipPanelOpened || (e.Open && e.Name == "TipUI"); });

    // The whole folder goes, not just the database. Nothing in the test puts it back, so the later
    // check of the saved score passes only if the game's retry creates it again.
    std::filesystem::remove_all(folder);
    PlayOneMove(game);
    EXPECT_EQ(tips, std::vector<std::string>{WriteableManager::kSaveFailedTip});
    EXPECT_TRUE(tipPanelOpened);
    DocumentStore& store = game.Get<IWriteable>().Db();
    ASSERT_TRUE(store.SaveFailure());
    EXPECT_NE(store.SaveFailure()->find((folder / "Data.db").string()), std::string::npos);

    // Turns the retry interval into frames at sixty a second, with five to spare: an interval of 2
    // seconds would give 125 frames.
    game.Frames(static_cast<int>(WriteableManager::kRetrySeconds * 60) + 5);
    EXPECT_FALSE(store.SaveFailure());
    EXPECT_EQ(SavedScore(folder), game.Get<ILevel>().Score());
    // A second move shows that ordinary saving works again after the recovery, not just the one
    // retry.
    PlayOneMove(game);
    EXPECT_EQ(SavedScore(folder), game.Get<ILevel>().Score());
    EXPECT_EQ(tips.size(), 1u);  // told once, not once per save
}

// The file size limit stands in for a full disk: the run stops with exit 1 and the reason, and its summary holds
// no state that the disk does not.
TEST(SaveFailure, AHeadlessRunThatCannotSaveEndsWithOneAndNamesTheFile) {
    TempDir dir;
    // Bash counts the limit in units of 1024 bytes, so no file may grow past 64 KiB. Ignoring XFSZ
    // carries over exec and turns the fatal signal into a failed write the game can report. The
    // game's path arrives as $0, and exec makes its exit status the one seen here.
    auto r = RunProcess({"/bin/bash", "-c", "ulimit -f 64; trap '' XFSZ; exec \"$0\" \"$@\"", GameBinary(), "--headless",
                         "--autoplay", "300", "--seed", "1", "--data-dir", dir.Path().string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("pathmerge: cannot save to " + (dir / "Data.db").string() + ": "), std::string::npos)
        << r.err;
    auto summary = LastJsonLine(r.out);
    EXPECT_FALSE(summary.contains("score")) << r.out;
    EXPECT_FALSE(summary.contains("board")) << r.out;
    // Fewer moves than asked for shows that the failure cut the run short.
    EXPECT_LT(summary["moves"].get<int>(), 300);

    // Starts again on the same folder without the limit: what the failed run left behind must
    // still load, with the score the file holds.
    auto again = RunProcess({GameBinary(), "--headless", "--frames", "120", "--data-dir", dir.Path().string()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(LastJsonLine(again.out)["score"].get<double>(), SavedScore(dir.Path()));
}
