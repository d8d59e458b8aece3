/*
 * Drives the tile pool and the line pool through a test world and checks what they leave behind in
 * the scene. A pool is filled first by a preload that spreads its work over frames; after that a
 * test rents views, compares the pool's own records with the scene nodes, and hands views back.
 * Tile state is held twice, in the cell matrix and on the view, so both sides are checked after a
 * change. Lines have no cell: they are found again by their pair of end points, in order.
 */
#include "game/board/NodeView.h"
#include "tests/game/board/BoardFixture.h"

#include <set>

using namespace pm;
using namespace pm::boardtest;

namespace {

// The helpers start from a filled tile pool and look at lines through the scene, so a line test
// does not have to rely on the controller's own count.
class PoolsTest : public BoardFixture {
protected:
    // The preload is awaited here because it finishes over several frames; a test that rented
    // straight after the call would meet a partly filled pool.
    NodeController& Preloaded() {
        auto preload = w->Nodes().PreLoad(35, 5, 5, 7);
        w->Await(preload);
        return w->Nodes();
    }
    // Returned lines stay in the container as inactive children, so the active flag tells a drawn
    // line from a pooled one. The pointers are borrowed from the container.
    std::vector<Node*> ActiveLines() {
        std::vector<Node*> lines;
        for (const auto& child : w->world.Find(LineController::kContainer)->Children())
            if (child->ActiveSelf()) lines.push_back(child.get());
        return lines;
    }
};

}  // namespace

// The call itself builds the first batch before any frame has run: 5 views at once, 10 after one
// frame, 35 when the wait ends.
TEST_F(PoolsTest, PreloadBuildsAtMostThresholdViewsPerFrameAndAnEmptyMatrix) {
    NodeController& nodes = w->Nodes();
    Node& container = *w->world.Find(NodeController::kContainer);
    auto preload = nodes.PreLoad(35, 5, 5, 7);
    EXPECT_EQ(container.ChildCount(), 5u);
    w->Frame();
    EXPECT_EQ(container.ChildCount(), 10u);
    w->Await(preload);
    EXPECT_EQ(container.ChildCount(), 35u);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Preloading makes views but places none, so the cells hold zeroes and no view.
            const NodeData cell = nodes.GetNodeData(x, y);
            EXPECT_EQ(cell.P, 0);
            EXPECT_EQ(cell.NodeState, ENodeState::ENormal);
            EXPECT_EQ(cell.InstanceID, 0);
            EXPECT_EQ(nodes.GetNode(x, y), nullptr);
            EXPECT_FALSE(nodes.IsEmpty({x, y}));
        }
    }
}

TEST_F(PoolsTest, RentThenReturnLeavesAClearCellAndAResetView) {
    NodeController& nodes = Preloaded();
    // The pair {7, 3} comes back as P 7 and kind EAMBall, and the two-part position gains a depth
    // of 10.
    NodeView* view = nodes.RentNode({7, 3}, 2, 4, {4.5f, 8.1f});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Root().Position(), (Vec3{4.5f, 8.1f, 10.f}));
    EXPECT_TRUE(view->Root().ActiveSelf());
    const NodeData cell = nodes.GetNodeData(2, 4);
    EXPECT_EQ(cell.P, 7);
    EXPECT_EQ(cell.NodeState, ENodeState::EAMBall);
    EXPECT_EQ(cell.InstanceID, view->InstanceID());
    EXPECT_EQ(nodes.GetNode(2, 4), view);
    EXPECT_TRUE(nodes.IsEmpty({2, 4}));  // that is, occupied

    // Scale and selection are disturbed on purpose, with the tween still under way, so that the
    // return has something to undo. Without this the reset checks below would pass on an untouched
    // view.
    view->Root().SetScale({0.3f, 0.3f, 1});
    view->DoSelectTween(330);
    nodes.ReturnNode(2, 4, *view);
    const NodeData cleared = nodes.GetNodeData(2, 4);
    EXPECT_EQ(cleared.P, 0);
    EXPECT_EQ(cleared.NodeState, ENodeState::ENormal);
    EXPECT_EQ(cleared.InstanceID, 0);
    EXPECT_EQ(nodes.LiveCount(), 0u);
    EXPECT_EQ(nodes.GetNode(2, 4), nullptr);
    EXPECT_EQ(view->Root().Position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(view->Root().Scale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(view->State(), NState::None);
    EXPECT_EQ(view->NodeState, ENodeState::ENormal);
    EXPECT_FALSE(view->Root().ActiveSelf());
}

// Nothing is returned during the loop, so the pool has to grow once its 35 views are out. The
// column and row wrap as well: i = 35 lands on (0, 0) again, and the last five rents reuse the
// cells of the bottom row.
TEST_F(PoolsTest, EveryViewHasItsOwnNonZeroIdentity) {
    NodeController& nodes = Preloaded();
    std::set<int32_t> ids;
    for (int i = 0; i < 40; ++i) {
        NodeView* view = nodes.SimpleRentNode(1, i % 5, (i / 5) % 7, {0, 0});
        EXPECT_NE(view->InstanceID(), 0);
        ids.insert(view->InstanceID());
    }
    EXPECT_EQ(ids.size(), 40u);  // five more than were preloaded
}

// Asking for more than are live gives all the live ones, and an empty board gives an empty list
// rather than an error.
TEST_F(PoolsTest, RandomNodesPicksDistinctLiveViews) {
    NodeController& nodes = Preloaded();
    EXPECT_TRUE(nodes.RandomNodes(5).empty());
    std::set<NodeView*> live;
    for (int x = 0; x < 3; ++x) live.insert(nodes.SimpleRentNode(2, x, 0, {0, 0}));
    for (int round = 0; round < 10; ++round) {
        auto picked = nodes.RandomNodes(5);
        ASSERT_EQ(picked.size(), 3u);
        // Three picks that form the same set as the three live views cannot contain a duplicate.
        // The rounds repeat because one random draw could be distinct by luck.
        EXPECT_EQ(std::set<NodeView*>(picked.begin(), picked.end()), live);
    }
    EXPECT_EQ(nodes.RandomNodes(2).size(), 2u);
    EXPECT_TRUE(nodes.RandomNodes(0).empty());
}

// The event carries just the cell. The record, the view's kind and the corner badge must all
// change from it, or the matrix and the picture would disagree.
TEST_F(PoolsTest, PayPalCornerEventMarksTheCellAndItsTile) {
    NodeController& nodes = Preloaded();
    NodeView* view = nodes.SimpleRentNode(3, 1, 2, {0, 0});
    w->bus.Publish(U2GNodePPCorner{{1, 2}});
    EXPECT_EQ(nodes.GetNodeData(1, 2).NodeState, ENodeState::EPPCorner);
    EXPECT_EQ(view->NodeState, ENodeState::EPPCorner);
    EXPECT_TRUE(view->Root().Find("PPCorner")->ActiveSelf());
    w->bus.Publish(U2GNodePPCorner{{9, -1}});  // off the board: ignored
}

TEST_F(PoolsTest, LinesAreLaidBetweenTheTwoPointsWithTheirLengthAndTurn) {
    auto preload = w->Lines().PreLoad(35, 5, 7, 5);
    w->Await(preload);
    LineController& lines = w->Lines();
    // The points are one cell apart: 1.8 units straight and about 2.55 diagonally, so both
    // lengths, 2.13 and 2.9, reach a little past the points. The angle is the signed direction
    // from start to end: going left and down gives -135, not 225.
    struct Case {
        Vec3 start, end;
        float length, angle;
    };
    const Case cases[] = {
        {{0.9f, 0.9f, 10}, {2.7f, 2.7f, 10}, 2.9f, 45.f},
        {{0.9f, 0.9f, 10}, {0.9f, 2.7f, 10}, 2.13f, 90.f},
        {{2.7f, 0.9f, 10}, {0.9f, 0.9f, 10}, 2.13f, 180.f},
        {{2.7f, 2.7f, 10}, {0.9f, 0.9f, 10}, 2.9f, -135.f},
        {{0.9f, 2.7f, 10}, {2.7f, 0.9f, 10}, 2.9f, -45.f},
    };
    for (const Case& c : cases) {
        // The red passed here does not reach the sprite, which is expected to be white with alpha
        // 0xE6, 230 of 255. Each pass returns its line, so exactly one is active in the next.
        lines.RentLine(c.start, c.end, Rgba{1, 0, 0, 1});
        auto active = ActiveLines();
        ASSERT_EQ(active.size(), 1u);
        Node& line = *active[0];
        EXPECT_FLOAT_EQ(line.GetSprite()->Size().x, c.length);
        EXPECT_FLOAT_EQ(line.GetSprite()->Size().y, 0.4f);  // the template's height stays
        EXPECT_NEAR(line.Rotation().z, c.angle, 1e-4);
        EXPECT_EQ(line.Position(), Lerp(c.start, c.end, 0.5f));
        EXPECT_EQ(line.GetSprite()->Color(), (Rgba::FromBytes(255, 255, 255, 0xE6)));
        lines.ReturnLine(c.start, c.end);
        EXPECT_TRUE(ActiveLines().empty());
    }
}

// A higher sibling index is drawn later and so on top. The line controller is asked for before the
// tile one here, the order in which plain creation order would put the lines underneath.
TEST_F(PoolsTest, LinesDrawOverTheTilesWhicheverPoolCameFirst) {
    LineController& lines = w->Lines();
    w->Nodes();
    auto preload = lines.PreLoad(5, 5, 7, 5);
    w->Await(preload);
    EXPECT_GT(w->world.Find(LineController::kContainer)->SiblingIndex(),
              w->world.Find(NodeController::kContainer)->SiblingIndex());
}

// Direction is part of the key, so a line from a to b can be returned only as a to b. Renting that
// pair twice must not leave a second line on screen that no single return would remove.
TEST_F(PoolsTest, LineKeysNameOrderedPairs) {
    auto preload = w->Lines().PreLoad(5, 5, 7, 5);
    w->Await(preload);
    LineController& lines = w->Lines();
    const Vec3 a{0.9f, 0.9f, 10}, b{2.7f, 0.9f, 10}, c{2.7f, 2.7f, 10};
    EXPECT_NE(LineController::Key(a, b), LineController::Key(b, a));
    lines.RentLine(a, b, Rgba::White());
    lines.RentLine(b, c, Rgba::White());
    lines.RentLine(a, b, Rgba::White());  // the same pair again keeps one line
    EXPECT_EQ(lines.RentedCount(), 2u);
    EXPECT_EQ(ActiveLines().size(), 2u);
    lines.ReturnLine(b, a);  // never drawn: nothing happens
    EXPECT_EQ(lines.RentedCount(), 2u);
    lines.ReturnAllLines();
    EXPECT_EQ(lines.RentedCount(), 0u);
    EXPECT_TRUE(ActiveLines().empty());
}
