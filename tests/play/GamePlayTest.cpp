// Whole games on virtual time, played through the pointer as a player would.
#include "engine/core/Log.h"
#include "engine/io/DocumentStore.h"
#include "game/board/INode.h"
#include "game/board/IStage.h"
#include "game/ads/IGameAD.h"
#include "game/level/ILevel.h"
#include "game/sdk/MediationSimulator.h"
#include "game/persist/IGlobal.h"
#include "game/shell/Events.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace pm;
using namespace pm::test;

namespace {

// Plays the game inside the test process on virtual time and compares the board, score and stocks
// before and after each action. Tests call Start and usually Settle, act by dragging over cells or
// by publishing the events the buttons would send, and let frames pass before reading again.
// FindPair picks a legal move on whatever board was dealt, and Board takes a snapshot that can be
// compared. State that must outlive a game is checked through its data folder, either by reading
// the store directly or by starting a second game on it.
IStageMatrix& Matrix(HeadlessGame& game) { return dynamic_cast<IStageMatrix&>(game.Get<IStage>()); }

// Two neighbouring cells the rules let a path join, or none.
std::optional<std::pair<Crood, Crood>> FindPair(HeadlessGame& game) {
    IStageMatrix& m = Matrix(game);
    IStage& stage = game.Get<IStage>();
    for (int y = 0; y < stage.Row(); ++y)
        for (int x = 0; x < stage.Column(); ++x)
            for (Crood d : {Crood{1, 0}, Crood{0, 1}, Crood{1, 1}, Crood{-1, 1}}) {
                // Four of the eight directions are enough, since the other four would meet the
                // same pairs from the opposite cell. For example, (1,0) and (0,1) are found from
                // (1,0) with the step {-1,1}.
                Crood a{x, y}, b = a + d;
                // The bounds check comes first because b can lie outside the board: from x = 0 the
                // step {-1,1} leads to x = -1.
                if (m.IsValidCrood(b) && m.CanConnect(1, a, b)) return std::make_pair(a, b);
            }
    return std::nullopt;
}

// Lists the cells row by row from row 0, the same order as the saved cells, so the two can be
// compared directly. The numbers are exponents: 3 stands for a tile of 8.
std::vector<int> Board(HeadlessGame& game) {
    std::vector<int> values;
    IStage& stage = game.Get<IStage>();
    for (int y = 0; y < stage.Row(); ++y)
        for (int x = 0; x < stage.Column(); ++x) values.push_back(game.Get<INode>().GetNodeData(x, y).P);
    return values;
}

}  // namespace

TEST(GamePlay, BootReachesGameStartWithTheStoreCreated) {
    TempDir dir;
    // Starts capturing before the game exists, so that lines logged during boot are included.
    Log::Capture log;
    HeadlessGame game(dir.Path());
    int starts = 0;
    // Subscribed after construction but before Start, because the event is sent during Start and
    // would be missed later.
    auto sub = game.GetEngine().Bus().Subscribe(EventNames::GameStart, EventBus::kDefaultGroup,
                                                [&](const std::any&) { ++starts; });
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "Data.db"));
    EXPECT_TRUE(log.Contains("SceneLoad 0"));
    EXPECT_TRUE(log.Contains("SceneLoad 1"));
    EXPECT_EQ(Board(game).size(), 35u);
    for (int p : Board(game)) EXPECT_GT(p, 0);  // the board always starts full
}

TEST(GamePlay, DraggingOverTwoJoinableTilesMergesThemAndSavesTheBoard) {
    TempDir dir;
    HeadlessGame game(dir.Path());
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Settle());
    auto pair = FindPair(game);
    ASSERT_TRUE(pair) << "a fresh board of 35 tiles valued 1..6 always holds a pair";
    auto [a, b] = *pair;
    IStageMatrix& m = Matrix(game);
    // Taken before the drag, which changes both cells. Two tiles stored as 3 give 8 + 8 = 16.
    double expected = std::pow(2, m.GetValue(a)) + std::pow(2, m.GetValue(b));

    game.Drag({a, b});
    ASSERT_TRUE(game.Settle());

    ILevel& level = game.Get<ILevel>();
    EXPECT_DOUBLE_EQ(level.Score(), expected);
    EXPECT_EQ(level.LevelStep(), 2);
    // The merged tile ends up on the last cell of the path. The cast rounds down when the sum is
    // not a power of two: 16 gives 4, and 8 + 16 = 24 gives 4 as well.
    EXPECT_EQ(m.GetValue(b), static_cast<int>(std::log2(expected)));
    for (int p : Board(game)) EXPECT_GT(p, 0);  // the fall refilled the emptied cell
    // What the player sees is what was saved.
    DocumentStore store(dir / "Data.db");
    // Goes through a store of its own on the same file, so it sees what was written and not what
    // the game holds in memory.
    auto saved = store.Find("LevelData", 1);
    ASSERT_TRUE(saved);
    std::vector<int> savedBoard;
    for (auto& cell : (*saved)["NodeDbData"]) savedBoard.push_back(cell["P"].get<int>());
    EXPECT_EQ(savedBoard, Board(game));
}

TEST(GamePlay, ASecondRunContinuesFromTheSavedBoard) {
    TempDir dir;
    std::vector<int> before;
    double score = 0;
    {
        // The block ends this game before the next one opens the same folder.
        HeadlessGame game(dir.Path());
        ASSERT_TRUE(game.Start());
        ASSERT_TRUE(game.Settle());
        auto pair = FindPair(game);
        ASSERT_TRUE(pair);
        game.Drag({pair->first, pair->second});
        ASSERT_TRUE(game.Settle());
        before = Board(game);
        score = game.Get<ILevel>().Score();
    }
    HeadlessGame again(dir.Path(), {}, 1080, 1920, 99);
    ASSERT_TRUE(again.Start());
    // Compared straight after Start, with no move made, so the board has to come from the save.
    EXPECT_EQ(Board(again), before);
    EXPECT_DOUBLE_EQ(again.Get<ILevel>().Score(), score);
}

TEST(GamePlay, ResetThenGameStartGivesANewBoardAndKeepsLevelAndMultiplier) {
    TempDir dir;
    HeadlessGame game(dir.Path());
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Settle());
    ILevel& level = game.Get<ILevel>();
    // Raises the multiplier first, so that keeping it can be told from falling back to its
    // starting value.
    level.LevelUpMultiple(true);
    int levelBefore = level.Level(), multipleBefore = level.Multiple();
    auto before = Board(game);
    EventBus& bus = game.GetEngine().Bus();
    // The order matters: the reset clears the old game, and the start event after it brings the
    // new board.
    bus.Publish(EventNames::U2GReset);
    bus.Publish(EventNames::GameStart);
    game.Frames(60);
    EXPECT_EQ(level.Level(), levelBefore);
    EXPECT_EQ(level.Multiple(), multipleBefore);
    EXPECT_EQ(level.Score(), 0);
    EXPECT_NE(Board(game), before);
    for (int p : Board(game)) EXPECT_GT(p, 0);
}

TEST(GamePlay, PropRequestWithStockAppliesItAndLowersTheStock) {
    TempDir dir;
    HeadlessGame game(dir.Path());
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Settle());
    auto& global = game.Get<IGlobal>();
    global.OpenPropCrash();  // the crash prop's stock is its armed flag
    ASSERT_TRUE(global.PropCrashNumCanUse());
    auto before = Board(game);
    // A double request without stock and without an advert consumes nothing and changes nothing.
    game.GetEngine().Bus().Publish(EventNames::U2GDoubleProp);
    game.Frames(30);
    EXPECT_EQ(Board(game), before);
    // With the crash prop armed, the next touch on a tile crashes it instead of starting a path.
    game.Drag({Crood{2, 0}});
    ASSERT_TRUE(game.Settle());
    // The armed flag is used up by one touch.
    EXPECT_FALSE(global.PropCrashNumCanUse());
    for (int p : Board(game)) EXPECT_GT(p, 0);
    EXPECT_NE(Board(game), before);
}

TEST(GamePlay, PropRequestWithoutStockPlaysTheTestAdvertAndItsEndAppliesTheProp) {
    TempDir dir;
    HeadlessGame game(dir.Path());
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Settle());
    auto& ad = game.Get<IGameAD>();
    ASSERT_TRUE(game.RunUntil([&] { return ad.IsRewardReadyAD(); }, 600)) << "the stand-in loads within its delay";
    auto& simulator = game.Get<MediationSimulator>();
    // Filled from before the request is sent, so the opening event is caught. Events of other
    // placements are left out.
    std::vector<ADStatus> seen;
    auto sub = game.GetEngine().Bus().Subscribe<EADEvent>([&](const EADEvent& e) {
        if (e.ADUnitID == "ShuffleProp") seen.push_back(e.Status);
    });

    game.GetEngine().Bus().Publish(EventNames::U2GShuffleProp);
    game.Frames(2);
    EXPECT_TRUE(simulator.IsShowing());
    ASSERT_NE(simulator.AdvertView(), nullptr);
    EXPECT_EQ(game.Get<IGlobal>().PropShuffleNumCanUse(), false);  // no stock was there to spend

    ASSERT_TRUE(game.RunUntil([&] { return !simulator.IsShowing(); }, 60 * 30));
    ASSERT_TRUE(game.Settle());
    EXPECT_NE(std::find(seen.begin(), seen.end(), ADStatus::OPEN), seen.end());
    // The prop is applied on this status, so without it the sorted check below would say nothing
    // about the shuffle.
    ASSERT_NE(std::find(seen.begin(), seen.end(), ADStatus::GIVEN), seen.end());
    // The shuffle sorted the board: reading from the top row down, values never decrease.
    IStage& stage = game.Get<IStage>();
    IStageMatrix& m = Matrix(game);
    std::vector<int> reading;
    // Row 0 is the bottom of the board, so reading from the top starts at the highest index: 6
    // down to 0 with seven rows. Equal neighbours still count as sorted.
    for (int y = stage.Row() - 1; y >= 0; --y)
        for (int x = 0; x < stage.Column(); ++x) reading.push_back(m.GetValue(Crood{x, y}));
    EXPECT_TRUE(std::is_sorted(reading.begin(), reading.end()));
}
