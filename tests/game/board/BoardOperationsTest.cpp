/*
 * Runs the stage's operations on a real board of 5 columns and 7 rows in virtual time. A tile
 * lives in two places, the record that NodeController keeps and the NodeView on screen, and many
 * operations change the two at different moments. The tests therefore look right after the call,
 * part way through the animation and after its end. Boards start from values without a move, so
 * the cells under test are changed by the called operation alone.
 */
#include "game/board/NodeView.h"
#include "tests/game/board/BoardFixture.h"

using namespace pm;
using namespace pm::boardtest;

namespace {

class BoardOperationsTest : public BoardFixture {
protected:
    // The optional services are registered before the board is built, so the tests can read what
    // reached the effect and audio fakes.
    StageController& Start(std::vector<int> values, std::vector<int> kinds = {}) {
        w->BindOptional();
        return w->StartBoard(Cells(values, kinds));
    }
};

}  // namespace

TEST_F(BoardOperationsTest, MergeGivesTheTargetItsValueAfterTheDelayAndDropsOnlyThePayPalBall) {
    // Each pair is the kind before and after the merge. Only the PayPal ball turns plain; the
    // Amazon ball and the corner mark stay on the merged tile.
    const std::pair<ENodeState, ENodeState> cases[] = {
        {ENodeState::EPPBall, ENodeState::ENormal},
        {ENodeState::EAMBall, ENodeState::EAMBall},
        {ENodeState::EPPCorner, ENodeState::EPPCorner},
        {ENodeState::ENormal, ENodeState::ENormal},
    };
    for (auto [before, after] : cases) {
        // A world per case keeps the cases apart. Unlike Start, this board runs without the
        // optional services, so the merge is also exercised with no effect service bound.
        BoardWorld world(dir.Path());
        std::vector<int> values = NoMoveValues();
        std::vector<int> kinds(values.size(), 0);
        kinds[static_cast<size_t>(Index(2, 2))] = static_cast<int>(before);
        StageController& stage = world.StartBoard(Cells(values, kinds));
        const int old = stage.GetValue(Crood{2, 2});

        // The call returns while the merge is still waiting, so the old value must be readable
        // here. The record and the tile have both changed once the task is done.
        auto merge = stage.MergeNode(5, {2, 2}, {1, 1, 1}, 120, 120);
        EXPECT_EQ(stage.GetValue(Crood{2, 2}), old);
        world.Await(merge);

        NodeView* node = stage.GetNode(2, 2);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->P(), 5);
        EXPECT_EQ(node->NodeState, after);
        EXPECT_EQ(world.Nodes().GetNodeData(2, 2).P, 5);
        EXPECT_EQ(world.Nodes().GetNodeData(2, 2).NodeState, after);
        // A corner tile keeps its number beside the mark, while an Amazon ball hides it, so the
        // text follows the kind left after the merge.
        const bool numbered = after == ENodeState::ENormal || after == ENodeState::EPPCorner;
        EXPECT_EQ(node->Root().Find("Text")->ActiveSelf(), numbered);
    }
}

TEST_F(BoardOperationsTest, MergeReturnEmptiesTheValueAtOnceAndTheCellWhenTheTileArrives) {
    StageController& stage = Start(NoMoveValues());
    NodeView* node = stage.GetNode(1, 1);
    const int id = node->InstanceID();
    const Vec3 target = stage.GetNodePosition(2, 2);

    // The value drops to 0 at the call, but the record keeps its InstanceID and the cell keeps its
    // tile until the flight ends. Code that reads a zero value can therefore still find a view in
    // that cell.
    stage.MergeReturnNode({1, 1}, target, {1, 1, 1}, 120);
    EXPECT_EQ(stage.GetValue(Crood{1, 1}), 0);
    EXPECT_EQ(stage.GetNode(1, 1), node);  // still shown while it flies
    EXPECT_EQ(w->Nodes().GetNodeData(1, 1).InstanceID, id);

    // The flight takes 120 ms: at 100 the tile is still in its cell, and at 140 the cell and its
    // record are empty.
    w->RunFor(100);
    EXPECT_EQ(stage.GetNode(1, 1), node);
    w->RunFor(40);
    EXPECT_EQ(stage.GetNode(1, 1), nullptr);
    const NodeData cell = w->Nodes().GetNodeData(1, 1);
    EXPECT_EQ(cell.P, 0);
    EXPECT_EQ(cell.NodeState, ENodeState::ENormal);
    EXPECT_EQ(cell.InstanceID, 0);
    // The view is switched off and kept, not destroyed, so the pointer taken before the flight can
    // still be read here.
    EXPECT_FALSE(node->Root().ActiveSelf());
    w->RunFor(100);
    EXPECT_EQ(node->Root().Position(), (Vec3{0, 0, 0}));  // the flight's last frame does not move the idle view
}

TEST_F(BoardOperationsTest, MaxValueShowsTheTopTileShakesBurstsAndEmptiesTheCell) {
    std::vector<int> values = NoMoveValues();
    values[static_cast<size_t>(Index(2, 3))] = 10;
    StageController& stage = Start(values);
    NodeView* node = stage.GetNode(2, 3);
    const Vec3 centre = stage.GetNodePosition(2, 3);

    // The number changes at the call, not after the shake: value 11 shows 2 to the power 11, which
    // is 2048.
    auto burst = stage.MergeNodeOnMaxValue(11, centre, {2, 3}, 200, 1000, 7);
    EXPECT_EQ(node->Root().Find("Text")->GetText()->String(), "2048");
    EXPECT_EQ(stage.GetValue(Crood{2, 3}), 11);

    // The shake swings through upright, so a single sample could read zero. One turned frame among
    // the 50 is enough.
    bool turned = false;
    for (int i = 0; i < 50; ++i) {
        w->Frame();
        turned = turned || node->Root().Rotation().z != 0.f;
    }
    EXPECT_TRUE(turned);
    EXPECT_FALSE(burst.IsDone());
    EXPECT_EQ(w->audio.boom, 0);

    w->Await(burst);
    // The sound and the effect come at the end of the shake, and the effect plays at the position
    // passed in. The view is upright again, ready for its next use.
    EXPECT_EQ(w->audio.boom, 1);
    EXPECT_EQ(w->effect.maxValue, (std::vector<Vec3>{centre}));
    EXPECT_EQ(stage.GetNode(2, 3), nullptr);
    EXPECT_EQ(stage.GetValue(Crood{2, 3}), 0);
    EXPECT_EQ(node->Root().Rotation(), (Vec3{0, 0, 0}));
}

TEST_F(BoardOperationsTest, CrashKeepsTheValueUntilTheTileIsGoneAndAnEmptyCellCompletesAtOnce) {
    std::vector<int> values = NoMoveValues();
    values[static_cast<size_t>(Index(4, 6))] = 0;
    StageController& stage = Start(values);

    // With no tile at (4, 6) there is nothing to animate: the task is done without a frame and no
    // effect is played.
    auto nothing = stage.CrashNode({4, 6}, 200);
    EXPECT_TRUE(nothing.IsDone());
    EXPECT_TRUE(w->effect.merge.empty());

    const int value = stage.GetValue(Crood{0, 0});
    // The effect starts with the call, at the centre of the cell. The value outlives it: it is
    // still there at 100 of the 200 ms and goes together with the tile.
    auto crash = stage.CrashNode({0, 0}, 200);
    ASSERT_EQ(w->effect.merge.size(), 1u);
    EXPECT_EQ(w->effect.merge[0].first, stage.GetNodePosition(0, 0));
    w->RunFor(100);
    EXPECT_EQ(stage.GetValue(Crood{0, 0}), value);
    w->Await(crash);
    EXPECT_EQ(stage.GetValue(Crood{0, 0}), 0);
    EXPECT_EQ(stage.GetNode(0, 0), nullptr);
}

TEST_F(BoardOperationsTest, FilterEmptiesTheValueAtOnceAndReturnsTheTileAfterItShrinks) {
    StageController& stage = Start(NoMoveValues());
    NodeView* node = stage.GetNode(3, 3);
    // The opposite order to a crash: the record loses its value first. The tile shrinks for 330
    // ms, so it is present at 200 and gone at 400, with its scale put back to 1 for the next use.
    stage.FilterReturnNode({3, 3}, {0, 0, 0}, 330);
    EXPECT_EQ(stage.GetValue(Crood{3, 3}), 0);
    w->RunFor(200);
    EXPECT_EQ(stage.GetNode(3, 3), node);
    w->RunFor(200);
    EXPECT_EQ(stage.GetNode(3, 3), nullptr);
    EXPECT_EQ(node->Root().Scale(), (Vec3{1, 1, 1}));
}

TEST_F(BoardOperationsTest, FallMovesTheRecordWithItsTileAndRentPlacesANewOne) {
    std::vector<int> values = NoMoveValues();
    values[static_cast<size_t>(Index(0, 0))] = 0;
    StageController& stage = Start(values);
    NodeView* falling = stage.GetNode(0, 1);
    const NodeData moving = w->Nodes().GetNodeData(0, 1);

    // The record and the view's row change at the call, so later falls can already count on the
    // new cell. Only the picture takes the 444 ms, hence the position check after 500.
    stage.FallMoveNode(0, 1, 0, 0, 444);
    EXPECT_EQ(w->Nodes().GetNodeData(0, 0).InstanceID, moving.InstanceID);
    EXPECT_EQ(w->Nodes().GetNodeData(0, 0).P, moving.P);
    EXPECT_EQ(w->Nodes().GetNodeData(0, 1).InstanceID, 0);
    EXPECT_EQ(falling->Y, 0);
    w->RunFor(500);
    EXPECT_EQ(falling->Root().Position(), stage.GetNodePosition(0, 0));

    // Fills the cell the fall has just emptied. The new tile stands in its place from the start,
    // and as a ball it shows the "pp" sprite without a number.
    stage.FallRentNode(ENodeState::EPPBall, 4, 0, 1, {0.2f, 0.2f, 0.2f}, 120);
    NodeView* fresh = stage.GetNode(0, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->NodeState, ENodeState::EPPBall);
    EXPECT_EQ(fresh->Root().Position(), stage.GetNodePosition(0, 1));
    EXPECT_EQ(w->Nodes().GetNodeData(0, 1).NodeState, ENodeState::EPPBall);
    EXPECT_EQ(w->Nodes().GetNodeData(0, 1).P, 4);
    EXPECT_FALSE(fresh->Root().Find("Text")->ActiveSelf());
    EXPECT_EQ(fresh->Root().Find("Bkg")->GetSprite()->Frame().name, "pp");
}

TEST_F(BoardOperationsTest, ShuffleRebuildsTheRecordsFromTheTilesAndTheKindsTravelWithThem) {
    std::vector<int> values = NoMoveValues();
    std::vector<int> kinds(values.size(), 0);
    values[static_cast<size_t>(Index(0, 0))] = 0;  // a hole, filled by a fall first
    kinds[static_cast<size_t>(Index(2, 2))] = static_cast<int>(ENodeState::EPPBall);
    kinds[static_cast<size_t>(Index(4, 6))] = static_cast<int>(ENodeState::EAMBall);
    StageController& stage = Start(values, kinds);
    // The fall and the new tile close the hole, so all 35 cells are occupied before the shuffle
    // and no step of the ring lacks a tile.
    stage.FallMoveNode(0, 1, 0, 0, 444);
    stage.FallRentNode(ENodeState::ENormal, 6, 0, 1, {0.2f, 0.2f, 0.2f}, 120);
    w->RunFor(500);

    // Every tile moves one cell along the flat order, the last back to the first.
    const int cells = 35;
    std::vector<std::pair<Crood, Crood>> moves;
    // The flat order counts x + 5y: index 12 is (2, 2) and goes to 13, which is (3, 2). The
    // remainder sends 34, the last cell, to 0.
    for (int i = 0; i < cells; ++i) moves.push_back({stage.GetCrood(i), stage.GetCrood((i + 1) % cells)});
    for (auto [from, to] : moves) stage.ShuffleMoveNode(from.x, from.y, to.x, to.y, 330, 120);
    w->RunFor(500);
    // Called once the moves are over: 500 ms outlasts 330 and 120 together. The records must then
    // agree with the tiles in value, kind and InstanceID.
    stage.ShuffleNode();

    int live = 0;
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 5; ++x) {
            NodeView* node = stage.GetNode(x, y);
            ASSERT_NE(node, nullptr);
            ++live;
            EXPECT_EQ(node->X, x);
            EXPECT_EQ(node->Y, y);
            const NodeData cell = w->Nodes().GetNodeData(x, y);
            EXPECT_EQ(cell.InstanceID, node->InstanceID());
            EXPECT_EQ(cell.P, node->P());
            EXPECT_EQ(cell.NodeState, node->NodeState);
            EXPECT_EQ(node->Root().Position(), stage.GetNodePosition(x, y));
        }
    }
    EXPECT_EQ(live, cells);
    // The PayPal ball went from (2, 2) to (3, 2) and the Amazon ball from (4, 6) to (0, 0): the saved board says so.
    stage.SaveMatrix();
    const std::vector<NodeDb>& saved = w->level.saved.back();
    EXPECT_EQ(saved[static_cast<size_t>(Index(3, 2))].ENodeState, static_cast<int>(ENodeState::EPPBall));
    EXPECT_EQ(saved[static_cast<size_t>(Index(2, 2))].ENodeState, 0);
    EXPECT_EQ(saved[static_cast<size_t>(Index(0, 0))].ENodeState, static_cast<int>(ENodeState::EAMBall));
    EXPECT_EQ(saved[static_cast<size_t>(Index(4, 6))].ENodeState, 0);
}

TEST_F(BoardOperationsTest, DoubleRaisesTheRecordsFirstAndTheNumbersHalfWay) {
    StageController& stage = Start(NoMoveValues());
    const int before = stage.GetValue(Crood{1, 0});
    // Cell (1, 0) starts with 2, so its record reads 3 at once. The view still holds 2 at 100 ms,
    // changes near the middle of the 330 ms turn and holds 3 at 300, shown as "8".
    stage.SetAllValues(1);
    EXPECT_EQ(stage.GetValue(Crood{1, 0}), before + 1);
    stage.DoubleNode(1, {0, 90, 0}, 330);
    NodeView* node = stage.GetNode(1, 0);
    w->RunFor(100);
    EXPECT_EQ(node->P(), before);
    w->RunFor(200);
    EXPECT_EQ(node->P(), before + 1);
    EXPECT_EQ(node->Root().Find("Text")->GetText()->String(), std::to_string(1 << (before + 1)));
}

TEST_F(BoardOperationsTest, SelectAndHintReachOnlyCellsWithTiles) {
    std::vector<int> values = NoMoveValues();
    values[static_cast<size_t>(Index(1, 1))] = 0;
    StageController& stage = Start(values);
    // Cell (1, 1) has no tile, so both calls must pass over it quietly. Its colour falls back to
    // half grey, while (2, 1) with value 3 scores 8.
    stage.SelectNode({1, 1}, 330);
    stage.HitNode({1, 1}, {0.1f, 0.1f, 0.1f}, 500);
    stage.SelectNode({2, 1}, 330);
    stage.HitNode({3, 1}, {0.1f, 0.1f, 0.1f}, 500);
    EXPECT_TRUE(NodeExtend::Equal(stage.GetNode(2, 1)->State(), NState::Select));
    EXPECT_TRUE(NodeExtend::Equal(stage.GetNode(3, 1)->State(), NState::Hit));
    stage.UnHitNode({3, 1});
    EXPECT_FALSE(NodeExtend::Equal(stage.GetNode(3, 1)->State(), NState::Hit));
    EXPECT_EQ(stage.GetColor({1, 1}), (Rgba{0.5f, 0.5f, 0.5f, 1.f}));
    EXPECT_EQ(stage.GetScore({2, 1}), 1 << stage.GetValue(Crood{2, 1}));
}

TEST_F(BoardOperationsTest, LinesJoinCellCentresAndLeaveByTheSamePair) {
    StageController& stage = Start(NoMoveValues());
    // A line is known by its ordered pair of cells, so removing one takes the same start and end
    // that Connected was given.
    stage.Connected({0, 0}, {1, 1}, Rgba::White());
    stage.Connected({1, 1}, {1, 2}, Rgba::White());
    EXPECT_EQ(w->Lines().RentedCount(), 2u);
    stage.Unconnected({1, 2}, {1, 1});  // the other direction is another line
    EXPECT_EQ(w->Lines().RentedCount(), 2u);
    stage.Unconnected({1, 1}, {1, 2});
    EXPECT_EQ(w->Lines().RentedCount(), 1u);
    stage.UnconnectedAll();
    EXPECT_EQ(w->Lines().RentedCount(), 0u);
}
