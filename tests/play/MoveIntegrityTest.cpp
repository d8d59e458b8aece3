// A move seen frame by frame: input never opens on a board with holes, props never fight a move's tiles, and
// a kill at any frame leaves the store before the move or after it.
#include "engine/core/Log.h"
#include "engine/io/Collection.h"
#include "engine/io/DocumentStore.h"
#include "game/board/INode.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/board/NodeView.h"
#include "game/level/ILevel.h"
#include "game/level/LevelData.h"
#include "game/moves/StageFall.h"
#include "game/persist/IWriteable.h"
#include "game/persist/IWriteableInternal.h"
#include "game/persist/WriteableManager.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <optional>

using namespace pm;
using namespace pm::test;

namespace {

IStageMatrix& Matrix(HeadlessGame& game) { return dynamic_cast<IStageMatrix&>(game.Get<IStage>()); }

std::pair<Crood, Crood> JoinablePair(HeadlessGame& game) {
    IStageMatrix& m = Matrix(game);
    IStage& stage = game.Get<IStage>();
    for (int y = 0; y < stage.Row(); ++y)
        for (int x = 0; x < stage.Column(); ++x)
            for (Crood d : {Crood{1, 0}, Crood{0, 1}, Crood{1, 1}, Crood{-1, 1}}) {
                Crood a{x, y}, b = a + d;
                if (m.IsValidCrood(b) && m.CanConnect(1, a, b)) return {a, b};
            }
    ADD_FAILURE() << "no joinable pair on the board";
    return {};
}

bool BoardIsFull(HeadlessGame& game) {
    IStage& stage = game.Get<IStage>();
    for (int y = 0; y < stage.Row(); ++y)
        for (int x = 0; x < stage.Column(); ++x)
            if (game.Get<INode>().GetValue(x, y) <= 0) return false;
    return true;
}

// Every cell holds one tile, drawn whole in its cell, showing what the cell's record says.
std::string BoardFault(HeadlessGame& game) {
    IStage& stage = game.Get<IStage>();
    INode& nodes = game.Get<INode>();
    IStageMatrix& m = Matrix(game);
    for (int y = 0; y < stage.Row(); ++y) {
        for (int x = 0; x < stage.Column(); ++x) {
            const NodeData record = nodes.GetNodeData(x, y);
            const NodeView* view = nodes.GetNode(x, y);
            const std::string cell = "cell " + std::to_string(x) + "," + std::to_string(y);
            if (record.P <= 0 || !view) return cell + " is empty";
            if (view->X != x || view->Y != y) return cell + " holds a view that thinks it is elsewhere";
            if (view->InstanceID() != record.InstanceID) return cell + " records another view";
            if (view->P() != record.P || view->NodeState != record.NodeState) return cell + " shows another value";
            const Vec2 at = view->Root().WorldPosition();
            const Vec3 centre = m.GetNodePosition(Crood{x, y});
            if (std::abs(at.x - centre.x) > 1e-3f || std::abs(at.y - centre.y) > 1e-3f)
                return cell + " is drawn off its cell";
            const Vec3 scale = view->Root().Scale();
            if (std::abs(scale.x - 1) > 1e-3f || std::abs(scale.y - 1) > 1e-3f)
                return cell + " is drawn at another size (" + std::to_string(scale.x) + ", " + std::to_string(scale.y) + ")";
        }
    }
    return {};
}

std::vector<NodeDb> LiveBoard(HeadlessGame& game) {
    std::vector<NodeDb> board;
    IStage& stage = game.Get<IStage>();
    for (int y = 0; y < stage.Row(); ++y)
        for (int x = 0; x < stage.Column(); ++x) {
            NodeData d = game.Get<INode>().GetNodeData(x, y);
            board.push_back(NodeDb{d.P, static_cast<int32_t>(d.NodeState)});
        }
    return board;
}

// The board as the store holds it now.
std::vector<NodeDb> SavedBoard(HeadlessGame& game) {
    auto record = Collection<LevelData>(game.Get<IWriteable>().Db(), "LevelData").FindById(1);
    return record && record->NodeDbData ? *record->NodeDbData : std::vector<NodeDb>{};
}

// The frames of a move from press to settled board: press, move, release, then until input is open for good.
struct MoveFrames {
    HeadlessGame& game;
    std::vector<Crood> path;
    int frame = 0;  // frames run since the press

    // Runs the press, the move onto the second cell and the release, calling `each` before every frame.
    // Returns when the board has taken input again for a few frames.
    void Play(const std::function<void(int)>& each) {
        Pointer& pointer = game.GetEngine().Input();
        auto step = [&] {
            each(frame++);
            game.Frames(1);
        };
        pointer.Press(game.ScreenPoint(path[0]));
        step();
        pointer.Move(game.ScreenPoint(path[1]));
        step();
        pointer.Release(game.ScreenPoint(path[1]));
        step();
        for (int quiet = 0; quiet < 5 && frame < 600; step()) quiet = game.Get<ITouch>().IsPolling() ? quiet + 1 : 0;
    }
};

}  // namespace

TEST(MoveIntegrity, APressInEveryFrameOfAMoveNeverFindsInputOpenOverAnEmptyCell) {
    TempDir dir;
    HeadlessGame game(dir.Path());
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Settle());
    int moveFrames = 0;
    for (int pressAt = 3;; ++pressAt) {
        // Plain names, not a structured binding: clang 14 cannot capture bindings in the lambda below.
        const auto [first, second] = JoinablePair(game);
        const Crood a = first, b = second;
        MoveFrames move{game, {a, b}};
        std::vector<std::string> faults;
        move.Play([&](int frame) {
            // The touch poll runs first in a frame: what it may see is the board as the frame begins.
            if (game.Get<ITouch>().IsPolling() && !BoardIsFull(game))
                faults.push_back("input open over an empty cell at frame " + std::to_string(frame));
            if (frame == pressAt) game.GetEngine().Input().Press(game.ScreenPoint(a));
            if (frame == pressAt + 2) game.GetEngine().Input().Release(game.ScreenPoint(a));
        });
        EXPECT_TRUE(faults.empty()) << faults.front();
        ASSERT_TRUE(game.Settle());
        moveFrames = std::max(moveFrames, move.frame);
        if (pressAt > moveFrames) break;
    }
    EXPECT_GT(moveFrames, 30);
}

TEST(MoveIntegrity, AShuffleDoubleOrCrashAskedForInAnyFrameOfAMoveLeavesEveryTileInItsCell) {
    struct Prop {
        const char* name;
        std::function<void(HeadlessGame&)> use;
    };
    const std::vector<Prop> props = {
        {"shuffle", [](HeadlessGame& g) { g.Get<IStage>().UseShuffleProp(); }},
        {"double", [](HeadlessGame& g) { g.Get<IStage>().UseDoubleProp(); }},
        {"crash", [](HeadlessGame& g) { g.Get<IStage>().UseCrashProp({2, 0}); }},
    };
    for (const Prop& prop : props) {
        TempDir dir;
        HeadlessGame game(dir.Path());
        ASSERT_TRUE(game.Start());
        ASSERT_TRUE(game.Settle());
        for (int useAt = 2;; useAt += 1) {
            MoveFrames move{game, {}};
            auto [a, b] = JoinablePair(game);
            move.path = {a, b};
            move.Play([&](int frame) {
                if (frame == useAt) prop.use(game);
            });
            ASSERT_TRUE(game.Settle(1200)) << prop.name << " at frame " << useAt;
            game.Frames(40);  // the last tweens (a double's flip) play out
            ASSERT_EQ(BoardFault(game), "") << prop.name << " asked for at frame " << useAt;
            ASSERT_EQ(SavedBoard(game), LiveBoard(game)) << prop.name << " asked for at frame " << useAt;
            if (useAt > move.frame) break;
            // Doubles raise every tile; a fresh board now and then keeps the moves ordinary ones.
            if (Matrix(game).GetMaxValue() > 9) {
                game.Get<ILevel>().ResetDate();
                game.Get<IStage>().Reset();
            }
        }
    }
}

namespace {

// The state a kill would leave: what has landed in the store (read through a connection of its own) and the
// reward client's level in the preferences.
struct Kept {
    int Level = 0, LevelStep = 0, Multiple = 0;
    double Score = 0;
    std::vector<NodeDb> Board;
    int RewardLevel = 0;

    bool SameProgress(const Kept& o) const {
        return Level == o.Level && LevelStep == o.LevelStep && Multiple == o.Multiple && Score == o.Score;
    }
};

Kept KeptIn(const std::filesystem::path& folder) {
    DocumentStore store(folder / "Data.db");
    auto record = Collection<LevelData>(store, "LevelData").FindById(1);
    Kept kept;
    if (!record) return kept;
    kept = Kept{record->Level, record->LevelStep, record->Multiple, record->Score,
                record->NodeDbData.value_or(std::vector<NodeDb>{}), 0};
    std::ifstream prefs(folder / "preferences.json");
    auto json = nlohmann::json::parse(prefs, nullptr, false);
    if (json.is_object()) kept.RewardLevel = json.value("RDM_cp_level", 0);
    return kept;
}

// The board after the move with the slots the refill fills still empty.
std::vector<NodeDb> WithHoles(const std::vector<NodeDb>& after, const std::vector<Crood>& emptied, int row) {
    std::vector<NodeDb> board = after;
    auto landing = StageFall::Landing(5, row, emptied);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < row; ++y)
            if (landing[x][y] == GameConst::ErrorCrood) board[static_cast<size_t>(x + y * 5)] = NodeDb{};
    return board;
}

// Plays one move from `folder`, reading what a kill would leave before every frame, and checks each against
// the state before the move and the state after it.
void EveryFrameOfAMoveKeepsBeforeOrAfter(const std::filesystem::path& folder, const std::string& what) {
    std::vector<Kept> seen;
    std::vector<Crood> emptied;
    int row = 0;
    {
        HeadlessGame game(folder);
        ASSERT_TRUE(game.Start());
        ASSERT_TRUE(game.Settle());
        row = game.Get<IStage>().Row();
        auto [a, b] = JoinablePair(game);
        emptied = {a};
        MoveFrames move{game, {a, b}};
        move.Play([&](int) { seen.push_back(KeptIn(folder)); });
        seen.push_back(KeptIn(folder));
    }
    const Kept& before = seen.front();
    const Kept& after = seen.back();
    ASSERT_FALSE(before.SameProgress(after)) << what << ": the move changed nothing";
    const auto holes = WithHoles(after.Board, emptied, row);
    int middle = 0;
    for (size_t frame = 0; frame < seen.size(); ++frame) {
        const Kept& k = seen[frame];
        const bool isBefore = k.SameProgress(before) && k.Board == before.Board;
        const bool isAfter = k.SameProgress(after) && (k.Board == after.Board || k.Board == holes);
        EXPECT_TRUE(isBefore || isAfter) << what << ": a kill at frame " << frame << " leaves a mixed state (level "
                                         << k.Level << ", step " << k.LevelStep << ", score " << k.Score << ")";
        EXPECT_LE(k.RewardLevel, k.Level) << what << ": the reward client runs ahead of the saved level at frame "
                                          << frame;
        if (isAfter && k.Board == holes && k.Board != after.Board) ++middle;
    }
    EXPECT_GT(middle, 10) << what << ": the move's frames between its settlement and its refill";
}

}  // namespace

TEST(MoveIntegrity, AKillInAnyFrameOfAMoveOrOfALevelUpLeavesTheStateBeforeOrAfterIt) {
    TempDir dir;
    EveryFrameOfAMoveKeepsBeforeOrAfter(dir.Path(), "a move");

    // The next merge passes level 9: the step clears, the level and the multiplier rise.
    {
        DocumentStore store(dir / "Data.db");
        Collection<LevelData> levels(store, "LevelData");
        LevelData data = *levels.FindById(1);
        data.Level = 9;
        data.LevelStep = GameConst::LevelPassCount;
        levels.Update(data);
    }
    EveryFrameOfAMoveKeepsBeforeOrAfter(dir.Path(), "a level-up");
    Kept passed = KeptIn(dir.Path());
    EXPECT_EQ(passed.Level, 10);
    EXPECT_EQ(passed.LevelStep, 0);
    EXPECT_EQ(passed.Multiple, 2);
}

// The store closed in the middle of a move, as a kill leaves it: the restart shows the move made, its new
// tiles drawn afresh in the slots the refill had not reached.
TEST(MoveIntegrity, ARestartAfterTheStoreClosedMidMoveShowsTheMoveMade) {
    TempDir dir;
    Kept settled;
    std::vector<NodeDb> beforeBoard;
    std::vector<Crood> emptied;
    int row = 0;
    {
        HeadlessGame game(dir.Path());
        ASSERT_TRUE(game.Start());
        ASSERT_TRUE(game.Settle());
        row = game.Get<IStage>().Row();
        auto [a, b] = JoinablePair(game);
        emptied = {a};
        game.Drag({a, b});
        game.Frames(20);  // the tiles are falling
        ASSERT_FALSE(BoardIsFull(game) && game.Get<ITouch>().IsPolling());
        settled = KeptIn(dir.Path());
        game.Get<IWriteableInternal>().Quit();
    }
    HeadlessGame restarted(dir.Path());
    ASSERT_TRUE(restarted.Start());
    ILevel& level = restarted.Get<ILevel>();
    EXPECT_EQ(level.Score(), settled.Score);
    EXPECT_EQ(level.LevelStep(), settled.LevelStep);
    const auto live = LiveBoard(restarted);
    const auto landing = StageFall::Landing(5, row, emptied);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < row; ++y) {
            const size_t i = static_cast<size_t>(x + y * 5);
            if (landing[x][y] == GameConst::ErrorCrood) {
                EXPECT_EQ(settled.Board[i], NodeDb{});
                EXPECT_GE(live[i].P, 1);
            } else {
                EXPECT_EQ(live[i], settled.Board[i]) << x << "," << y;
            }
        }
    EXPECT_EQ(BoardFault(restarted), "");
}

// The game resumes the moment the pause panel's return button is released: a move begun in any frame after
// it, while the panel is still shrinking away or once it has gone, is merged.
TEST(MoveIntegrity, AMoveMadeInAnyFrameAfterThePausePanelClosesIsMerged) {
    TempDir dir;
    HeadlessGame game(dir.Path());
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Settle());
    Node& ui = game.GetEngine().UIRoot();
    int merged = 0;
    auto moves = game.GetEngine().Bus().Subscribe<GameLevelUp>([&](const GameLevelUp&) { ++merged; });
    for (int wait : {0, 1, 2, 5, 8, 11, 12, 13, 20}) {
        SCOPED_TRACE("a press " + std::to_string(wait) + " frames after the return button");
        game.Tap(*ui.Find("UIGame/TopInfo/Pause"));
        game.Frames(30);
        ASSERT_TRUE(ui.Find("UIPause")->ActiveSelf());
        game.Tap(*ui.Find("UIPause/Card/Return"));
        game.Frames(wait);
        const int before = merged;
        auto [a, b] = JoinablePair(game);
        game.Drag({a, b});
        ASSERT_TRUE(game.Settle());
        EXPECT_EQ(merged, before + 1);
    }
}
