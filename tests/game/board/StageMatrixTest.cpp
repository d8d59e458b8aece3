/*
 * Tests the board controller as the keeper of the cell matrix: turning positions into cells,
 * deciding which cells may be joined, searching for hints, choosing new values, and loading,
 * saving and resetting. Most tests build a flat list of values, with a parallel list of kinds
 * where needed, start a board from it and query the controller. The base list is one without a
 * possible move, so a test changes just the cells it is about. Fakes for the level, audio,
 * commands and UI record what the controller sends them.
 */
#include "game/board/NodeView.h"
#include "game/shell/GameConst.h"
#include "tests/game/board/BoardFixture.h"

#include <cmath>
#include <limits>

using namespace pm;
using namespace pm::boardtest;

namespace {

class StageMatrixTest : public BoardFixture {};

// A position and the cell it should hit; a miss is written as the error cell.
struct HitCase {
    Vec2 pos;
    Crood expected;
};

}  // namespace

// A cell is 1.8 wide, so its disc has a radius of 0.9. The point (1.7, 0.9) is 0.8 from the centre
// of (0, 0) and hits; (1.7, 1.7) is about 1.13 away and misses, though it lies inside the cell's
// square. The gaps let a diagonal drag pass between two tiles without touching them.
TEST_F(StageMatrixTest, HitTestCountsOnlyTheDiscInscribedInEachCell) {
    StageController& stage = w->StartBoard(Cells(NoMoveValues()));
    const Crood miss = GameConst::ErrorCrood;
    // Comparisons with NaN are false, so a test written as "too far away" would let it through;
    // the case makes sure that it ends as a miss.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const HitCase cases[] = {
        {{4.5f, 6.3f}, {2, 3}},         // the centre of (2, 3)
        {{0.9f, 0.9f}, {0, 0}},         // the centre of (0, 0)
        {{1.7f, 0.9f}, {0, 0}},         // inside the disc, near its right edge
        {{1.7f, 1.7f}, miss},           // the corner between four discs
        {{-0.5f, 0.9f}, miss},          // left of the board: truncation gives column 0, but the disc misses
        {{-1.f, -1.f}, miss},
        {{9.5f, 0.9f}, miss},           // right of the last column
        {{4.5f, 13.5f}, miss},          // above the top row
        {GameConst::ErrorPosition, miss},
        {{nan, 1.f}, miss},
    };
    for (const HitCase& c : cases) {
        EXPECT_EQ(stage.GetCrood(c.pos), c.expected) << c.pos.x << ", " << c.pos.y;
        EXPECT_EQ(stage.IsValidPosition(c.pos), c.expected != miss);
    }
    // A miss reads as 0, the same number an empty cell holds, so the value alone does not tell the
    // two apart.
    EXPECT_EQ(stage.GetValue(Vec2{1.7f, 1.7f}), 0);
    EXPECT_EQ(stage.GetValue(Vec2{4.5f, 6.3f}), stage.GetValue(Crood{2, 3}));
}

// The index is y * 5 + x: (4, 7) gives 39 and (2, 1) gives 7, and the way back must give the same
// cells. Saved boards rely on this order.
TEST_F(StageMatrixTest, FlatIndexRunsRowByRowFromTheBottomLeft) {
    StageController& stage = w->StartBoard(Cells(NoMoveValues(8)), 8);
    // The first seven rows are in place already; the eighth comes with an 8-row load.
    std::vector<int> topRow(40, 0);
    for (int x = 0; x < 5; ++x) topRow[static_cast<size_t>(Index(x, 7))] = 3;
    stage.LoadData(8, 5, Cells(topRow));
    EXPECT_EQ(stage.Row(), 8);
    EXPECT_EQ(stage.GetValue(Crood{4, 7}), 3);
    EXPECT_EQ(stage.GetMatrixIdx(4, 7), 39);
    EXPECT_EQ(stage.GetMatrixIdx(Crood{2, 1}), 7);
    EXPECT_EQ(stage.GetCrood(39), (Crood{4, 7}));
    EXPECT_EQ(stage.GetCrood(7), (Crood{2, 1}));
    EXPECT_TRUE(stage.IsValidCrood(4, 7));
    EXPECT_FALSE(stage.IsValidCrood(4, 8));
    EXPECT_FALSE(stage.IsValidCrood(Crood{5, 0}));
    EXPECT_FALSE(stage.IsValidCrood(Crood{0, -1}));
    // A cell's centre is its index times 1.8 plus 0.9, so column 4 gives 8.1 and row 7 gives 13.5;
    // tiles lie at depth 10.
    ExpectNear(stage.GetNodePosition(4, 7), {8.1f, 13.5f, 10.f});
}

// For plain tiles both ends must hold a value and be neighbours, diagonals included. Equal values
// join at any count tried here. A step up by one needs two cells in the path already, so a path
// has to open with an equal pair. Steps down fail however long the path is.
TEST_F(StageMatrixTest, ConnectionRuleTable) {
    struct Case {
        int count;
        Crood start, end;
        int vs, ve;
        bool expected;
        const char* what;
    };
    const Case cases[] = {
        {1, {1, 1}, {2, 1}, 3, 4, false, "one value up from the first cell"},
        {2, {1, 1}, {2, 1}, 3, 4, true, "one value up once two cells are in the path"},
        {1, {1, 1}, {2, 1}, 4, 3, false, "down, short path"},
        {5, {1, 1}, {2, 1}, 4, 3, false, "down, long path"},
        {2, {1, 1}, {2, 1}, 3, 5, false, "two values up"},
        {0, {1, 1}, {2, 1}, 3, 3, true, "equal, side by side"},
        {0, {1, 1}, {1, 2}, 3, 3, true, "equal, above"},
        {0, {1, 1}, {2, 2}, 3, 3, true, "equal, diagonal"},
        {0, {1, 1}, {0, 0}, 3, 3, true, "equal, other diagonal"},
        {0, {1, 1}, {3, 1}, 3, 3, false, "two columns apart"},
        {0, {1, 1}, {1, 3}, 3, 3, false, "two rows apart"},
        {0, {1, 1}, {1, 1}, 3, 3, false, "a cell and itself"},
        {0, {1, 1}, {2, 1}, 3, 0, false, "an empty end"},
        {0, {1, 1}, {2, 1}, 0, 0, false, "two empty cells"},
        {0, {4, 1}, {5, 1}, 3, 3, false, "past the right edge"},
    };
    for (const Case& c : cases) {
        std::vector<int> values = NoMoveValues(7, 7);
        values[static_cast<size_t>(Index(c.start.x, c.start.y))] = c.vs;
        // Column 5 has no slot of its own. In row order (5, 1) would fall on (0, 2), and writing
        // it would change another cell instead of testing the edge.
        if (c.end.x < 5) values[static_cast<size_t>(Index(c.end.x, c.end.y))] = c.ve;
        // Each case gets its own world, so no board or view from the case before can influence the
        // answer.
        BoardWorld world(dir.Path());
        StageController& stage = world.StartBoard(Cells(values));
        EXPECT_EQ(stage.CanConnect(c.count, c.start, c.end), c.expected) << c.what;
    }
}

// A ball at either end lifts the comparison of values: 9 joins 2, and 1 joins 5. The other two
// conditions stay, a neighbouring cell and a value at both ends.
TEST_F(StageMatrixTest, BallsJoinAnyNonEmptyNeighbourBothWays) {
    std::vector<int> values = NoMoveValues(7, 7);
    std::vector<int> kinds(values.size(), 0);
    values[static_cast<size_t>(Index(1, 1))] = 9;
    kinds[static_cast<size_t>(Index(1, 1))] = static_cast<int>(ENodeState::EPPBall);
    values[static_cast<size_t>(Index(2, 1))] = 2;
    values[static_cast<size_t>(Index(3, 3))] = 5;
    kinds[static_cast<size_t>(Index(3, 3))] = static_cast<int>(ENodeState::EAMBall);
    values[static_cast<size_t>(Index(2, 2))] = 1;
    // Emptied to give the ball at (1, 1) a neighbour with nothing in it.
    values[static_cast<size_t>(Index(0, 0))] = 0;
    StageController& stage = w->StartBoard(Cells(values, kinds));

    EXPECT_TRUE(stage.CanConnect(0, {1, 1}, {2, 1}));   // from the PayPal ball
    EXPECT_TRUE(stage.CanConnect(0, {2, 1}, {1, 1}));   // onto the PayPal ball
    EXPECT_TRUE(stage.CanConnect(1, {2, 2}, {3, 3}));   // the Amazon ball at the end takes any start value
    EXPECT_TRUE(stage.CanConnect(1, {3, 3}, {2, 2}));
    EXPECT_FALSE(stage.CanConnect(0, {1, 1}, {0, 0}));  // never onto an empty cell
    EXPECT_FALSE(stage.CanConnect(0, {1, 1}, {3, 1}));  // balls still need a neighbour
}

// Converting a view leaves its record at ENormal, yet the answer changes, so the rule must be
// reading the view. Code that changes only the record's kind would not affect which tiles can be
// joined.
TEST_F(StageMatrixTest, KindsForTheRuleComeFromTheViewsNotTheRecords) {
    std::vector<int> values = NoMoveValues(7, 7);
    values[static_cast<size_t>(Index(0, 0))] = 2;
    values[static_cast<size_t>(Index(1, 0))] = 9;
    StageController& stage = w->StartBoard(Cells(values));
    // Values 2 and 9 must fail to join first; otherwise the success below would prove nothing
    // about the ball.
    ASSERT_FALSE(stage.CanConnect(0, {0, 0}, {1, 0}));
    stage.GetNode(0, 0)->ConvertToPPBall();
    EXPECT_EQ(w->Nodes().GetNodeData(0, 0).NodeState, ENodeState::ENormal);
    EXPECT_TRUE(stage.CanConnect(0, {0, 0}, {1, 0}));
}

// Neighbours are tried up, down, left, right, and the first usable value wins. Here up is empty
// and down is too high, so the left one gives 2 before the right one's 4 is considered.
TEST_F(StageMatrixTest, RandomValueCopiesTheFirstNeighbourInRange) {
    std::vector<int> values = NoMoveValues(7, 7);
    values[static_cast<size_t>(Index(2, 4))] = 0;  // up: empty
    values[static_cast<size_t>(Index(2, 2))] = 7;  // down: 128, above the range
    values[static_cast<size_t>(Index(1, 3))] = 2;  // left
    values[static_cast<size_t>(Index(3, 3))] = 4;  // right: later in the order
    StageController& stage = w->StartBoard(Cells(values));
    // No neighbour of (2, 3) used here holds 5, so a result of 5 shows that the level's grade was
    // the source. The call counter confirms that copying a neighbour does not ask the level at
    // all.
    w->level.grade = 5;

    EXPECT_EQ(stage.RandomValue(2, 3, true), 2);
    EXPECT_EQ(w->level.gradeCalls, 0);
    // With the flag off, the same cell skips its neighbours and goes straight to the grade.
    EXPECT_EQ(stage.RandomValue(2, 3, false), 5);
    EXPECT_EQ(w->level.gradeCalls, 1);
    // Every neighbour of (0, 0) holds 7 or more: the weighted grade decides.
    EXPECT_EQ(stage.RandomValue(0, 0, true), 5);
    EXPECT_EQ(w->level.gradeCalls, 2);
}

// No move is reported as an absent result, not as an empty set, so callers have to test for it
// before reading the group.
TEST_F(StageMatrixTest, HintSearchFindsNothingOnABoardWithoutAMove) {
    StageController& stage = w->StartBoard(Cells(NoMoveValues()));
    EXPECT_EQ(stage.GetHitCrood(), std::nullopt);
}

// The search follows the joining rule: 5 to 5 puts two cells in the path, which then allows the
// climb to 6. The group is a set, so it does not tell the order in which to draw the path.
TEST_F(StageMatrixTest, HintSearchWalksEqualTilesThenClimbs) {
    std::vector<int> values = NoMoveValues(7, 8);
    values[static_cast<size_t>(Index(0, 0))] = 5;
    values[static_cast<size_t>(Index(1, 0))] = 5;
    values[static_cast<size_t>(Index(2, 0))] = 6;
    StageController& stage = w->StartBoard(Cells(values));
    auto group = stage.GetHitCrood();
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(*group, (std::set<Crood>{{0, 0}, {1, 0}, {2, 0}}));
}

// The first board holds 3 to 9, yet the minimum is reported as 1. The second holds 1 to 4, yet its
// maximum is 6. The results are therefore bounds that may name values not on the board.
TEST_F(StageMatrixTest, MinAndMaxAreClampedTowardsTheNewTileRange) {
    std::vector<int> high;
    for (int i = 0; i < 35; ++i) high.push_back(3 + i % 7);
    StageController& stage = w->StartBoard(Cells(high));
    EXPECT_EQ(stage.GetMinValue(), 1);
    EXPECT_EQ(stage.GetMaxValue(), 9);

    BoardWorld low(dir.Path());
    std::vector<int> small;
    for (int i = 0; i < 35; ++i) small.push_back(1 + i % 4);
    EXPECT_EQ(low.StartBoard(Cells(small)).GetMaxValue(), 6);
}

// Rows come before columns in the order: (4, 0) precedes (0, 4) although its column is larger, and
// within row 4 the columns rise.
TEST_F(StageMatrixTest, GetCroodsByValueScansRowsFromTheBottom) {
    std::vector<int> values = NoMoveValues(7, 7);
    values[static_cast<size_t>(Index(3, 4))] = 2;
    values[static_cast<size_t>(Index(4, 0))] = 2;
    values[static_cast<size_t>(Index(0, 4))] = 2;
    StageController& stage = w->StartBoard(Cells(values));
    EXPECT_EQ(stage.GetCroodsByValue(2), (std::vector<Crood>{{4, 0}, {0, 4}, {3, 4}}));
}

// The marked kinds sit in the first and last rows, so a save that swapped rows or dropped the
// kinds would not match. A single entry also shows that starting a board does not save it.
TEST_F(StageMatrixTest, SaveMatrixWritesValuesAndKindsInFlatOrder) {
    std::vector<int> values = NoMoveValues();
    std::vector<int> kinds(values.size(), 0);
    kinds[static_cast<size_t>(Index(4, 6))] = 2;
    kinds[static_cast<size_t>(Index(1, 0))] = 3;
    StageController& stage = w->StartBoard(Cells(values, kinds));
    stage.SaveMatrix();
    ASSERT_EQ(w->level.saved.size(), 1u);
    EXPECT_EQ(w->level.saved.back(), Cells(values, kinds));
}

TEST_F(StageMatrixTest, PreviewRaisesTheValueByPathLength) {
    // The UI is bound before the board starts, because starting is when the controller is wired to
    // its services.
    w->BindOptional();
    std::vector<int> values = NoMoveValues(7, 7);
    values[static_cast<size_t>(Index(2, 2))] = 5;
    StageController& stage = w->StartBoard(Cells(values));
    // The rise is the whole part of the base-2 logarithm of the path length: 2 and 3 cells add 1,
    // 4 to 7 add 2, and 8 to 12 add 3. A 5 thus previews as 6, 7 or 8.
    for (int count : {2, 3, 4, 7, 8, 12}) stage.ShowPreview({2, 2}, count);
    EXPECT_EQ(w->gameUI.previews, (std::vector<int>{6, 6, 7, 7, 8, 8}));
    stage.HidePreview();
    EXPECT_EQ(w->gameUI.hides, 1);
}

// Handlers hold the board through different interfaces. Such a pointer may differ in address from
// the controller's own, so the comparisons cast to the handler's interface first.
TEST_F(StageMatrixTest, InitWiresEveryHandlerWithTheBoardAndSkipsUnboundServices) {
    StageController& stage = w->StartBoard(Cells(NoMoveValues()));
    IStage* asStage = &stage;
    EXPECT_EQ(w->touchHandler.Stage(), asStage);
    EXPECT_EQ(w->touchHandler.Command(), &w->command);
    EXPECT_EQ(w->connectHandler.StageLine(), static_cast<IStageLine*>(&stage));
    EXPECT_EQ(w->mergeHandler.StageNode(), static_cast<IStageNode*>(&stage));
    EXPECT_EQ(w->fallHandler.StageMatrix(), static_cast<IStageMatrix*>(&stage));
    EXPECT_EQ(w->hitHandler.Audio(), &w->audio);
    for (IStage* wired : {w->postHandler.Stage(), w->shuffleHandler.Stage(), w->filterHandler.Stage(),
                          w->doubleHandler.Stage(), w->crashHandler.Stage()})
        EXPECT_EQ(wired, asStage);
    EXPECT_EQ(w->postHandler.Level, &w->level);
    EXPECT_EQ(w->postHandler.Global, &w->global);
    // The optional services were not bound in this test, and the handler is left with null for
    // them instead of the start failing.
    EXPECT_EQ(w->postHandler.FX, nullptr);
    EXPECT_EQ(w->postHandler.Effect, nullptr);
    EXPECT_EQ(w->audio.gameEntry, 1);
    EXPECT_EQ(stage.Row(), 7);
    EXPECT_EQ(stage.Column(), 5);
    EXPECT_EQ(w->Nodes().LiveCount(), 35u);
    EXPECT_FLOAT_EQ(w->camera.orthographicSize, 8.6f);
    // Without a HUD, locking reaches the touch input alone.
    stage.Lock();
    EXPECT_FALSE(w->Touch().IsPolling());
}

// Thirty values fill rows 0 to 5, so row 6 has no data and stays bare. (4, 5) is index 29, the
// last value present. With (3, 2) empty, 29 views are live.
TEST_F(StageMatrixTest, BoardLoadLeavesEmptyAndMissingCellsEmpty) {
    std::vector<int> values = NoMoveValues();
    values[static_cast<size_t>(Index(3, 2))] = 0;
    values.resize(30);  // a board saved with six rows
    StageController& stage = w->StartBoard(Cells(values));
    EXPECT_EQ(stage.GetNode(3, 2), nullptr);
    EXPECT_EQ(stage.GetNode(0, 6), nullptr);
    EXPECT_NE(stage.GetNode(4, 5), nullptr);
    EXPECT_EQ(w->Nodes().LiveCount(), 29u);
}

// Shuffle, double and crash arrive as commands, while the multiple prop goes to the level. Each of
// the four plays one click, and the filter prop adds none.
TEST_F(StageMatrixTest, PropsGoThroughTheQueueAndTheFilterOnlyLogs) {
    StageController& stage = w->StartBoard(Cells(NoMoveValues()));
    stage.UseShuffleProp();
    stage.UseDoubleProp();
    stage.UseMultipleProp();
    stage.UseCrashProp({2, 3});
    EXPECT_EQ(w->command.shuffles, 1);
    EXPECT_EQ(w->command.doubles, 1);
    EXPECT_EQ(w->level.multipleForced, 1);
    EXPECT_EQ(w->command.crashes, (std::vector<Crood>{{2, 3}}));
    EXPECT_EQ(w->audio.uiClick, 4);

    Log::Capture capture;
    stage.UseFilterProp();
    EXPECT_TRUE(capture.ContainsError("道具代码已经注释"));
    EXPECT_EQ(w->audio.uiClick, 4);
}

TEST_F(StageMatrixTest, ResetAnimatesEveryTileToTheNewBoard) {
    StageController& stage = w->StartBoard(Cells(NoMoveValues()));
    NodeView* before = stage.GetNode(1, 1);
    std::vector<int> fresh(35, 6);
    // Reset takes the new board from the level, so the data is replaced before the call.
    w->level.data = Cells(fresh);
    stage.Reset();
    // The matrix has the new value as soon as the call returns, while the tile catches up during
    // the animation. The view is kept rather than rented anew, so pointers to it stay good across
    // a reset and the live count remains 35.
    EXPECT_EQ(stage.GetValue(Crood{1, 1}), 6);
    EXPECT_EQ(stage.GetNode(1, 1), before);
    w->RunFor(400);
    EXPECT_EQ(before->P(), 6);
    EXPECT_EQ(w->Nodes().LiveCount(), 35u);
}
