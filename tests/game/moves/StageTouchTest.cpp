/*
 * Feeds presses, moves and releases through the queue and checks how they build, shorten and
 * finish a path of tiles. Touches take effect when a frame runs, so several can be queued and
 * handled together. A release turns a path of two or more cells into a merge command and just
 * deselects a single cell. An armed crash prop takes over the press instead. Tests that vary the
 * board or settings in a loop build a fresh pipeline for each round.
 */
#include "tests/game/moves/MovePipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <list>

using namespace pm;
using namespace pm::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct TouchFixture : ::testing::Test {
    TouchFixture() {
        p.board.Load({{3, 4, 5, 6, 1},  //
                      {2, 3, 4, 5, 6},
                      {1, 1, 2, 3, 4}});
        p.Start();
        // Lets the game start be processed here, so that a test's first frame handles its own
        // touches.
        p.Frame();
    }
    void Press(Crood c) { p.spy.AddTouchCommand(CState::BeganTouch, FakeBoard::At(c)); }
    void MoveTo(Crood c) { p.spy.AddTouchCommand(CState::MovedTouch, FakeBoard::At(c)); }
    // A release carries no cell; the path built so far decides what happens.
    void Release() { p.spy.AddTouchCommand(CState::EndedTouch, GameConst::ErrorPosition); }
    std::vector<Crood> Path() const { return {p.touch.Connects().begin(), p.touch.Connects().end()}; }

    MovePipeline p;
};

}  // namespace

TEST_F(TouchFixture, EqualPairMergesIntoTheLastCellAndTheColumnAboveTheFirstFalls) {
    // Press, move and release are all queued before the single frame below, which already settles
    // the score.
    p.Drag({{0, 0}, {1, 0}});
    p.Frame();
    EXPECT_THAT(p.spy.merges, ElementsAre(std::vector<Crood>{{0, 0}, {1, 0}}));
    EXPECT_TRUE(p.board.log.Has("Line(0,0>1,0 r1)"));
    EXPECT_THAT(p.audio.log.Starting("Connect"), ElementsAre("Connect(1)", "Connect(2)"));
    EXPECT_EQ(p.level.score, 4);

    p.RunFor(1.0);
    // The target (1,0) becomes 2. In column 0 the first cell was emptied, so 2 and 3 drop one row
    // and a new 1 enters on top.
    EXPECT_EQ(p.board.Values(), (std::vector<std::vector<int>>{{1, 4, 5, 6, 1},  //
                                                               {3, 3, 4, 5, 6},
                                                               {2, 2, 2, 3, 4}}));
    EXPECT_EQ(p.board.lockDepth, 0);
    EXPECT_TRUE(p.touch.Connects().empty());
}

TEST_F(TouchFixture, StepUpIsRefusedFromTheFirstCellAndAllowedFromTheSecond) {
    struct Case {
        const char* name;
        std::vector<int> bottomRow;
        ENodeState secondKind;
        std::vector<Crood> drag;
        std::vector<Crood> path;
    };
    // A second cell must equal the first, so 2 then 3 is refused. After 2, 2 the path accepts 3
    // but neither 4 nor 1. A ball joins regardless of its value, and in that case the 1 after it
    // joins too. Equal values do not help when the cells are not neighbours.
    const std::vector<Case> cases = {
        {"one up from the first", {2, 3, 3, 1, 1}, ENodeState::ENormal, {{0, 0}, {1, 0}}, {{0, 0}}},
        {"one up after two equal", {2, 2, 3, 1, 1}, ENodeState::ENormal, {{0, 0}, {1, 0}, {2, 0}},
         {{0, 0}, {1, 0}, {2, 0}}},
        {"two up after two equal", {2, 2, 4, 1, 1}, ENodeState::ENormal, {{0, 0}, {1, 0}, {2, 0}},
         {{0, 0}, {1, 0}}},
        {"down after two equal", {2, 2, 1, 1, 1}, ENodeState::ENormal, {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}}},
        {"a ball joins any value", {2, 5, 1, 1, 1}, ENodeState::EPPBall, {{0, 0}, {1, 0}, {2, 0}},
         {{0, 0}, {1, 0}, {2, 0}}},
        {"cells two apart", {1, 6, 1, 6, 6}, ENodeState::ENormal, {{0, 0}, {2, 0}}, {{0, 0}}},
    };
    for (const auto& c : cases) {
        MovePipeline fresh;
        fresh.board.Load({{6, 5, 6, 5, 6}, {5, 6, 5, 6, 5}, c.bottomRow});
        fresh.board.SetKind({1, 0}, c.secondKind);
        fresh.Start();
        // The touch is never released here, because the path has to remain readable after the
        // frame.
        fresh.spy.AddTouchCommand(CState::BeganTouch, FakeBoard::At(c.drag.front()));
        for (size_t i = 1; i < c.drag.size(); ++i)
            fresh.spy.AddTouchCommand(CState::MovedTouch, FakeBoard::At(c.drag[i]));
        fresh.Frame();
        EXPECT_EQ(std::vector<Crood>(fresh.touch.Connects().begin(), fresh.touch.Connects().end()), c.path)
            << c.name;
    }
}

TEST_F(TouchFixture, GoingBackRemovesOneCellPerMoveAndOnlyOntoTheCellBeforeTheLast) {
    p.board.Load({{6, 5, 6, 5, 6}, {5, 6, 5, 6, 5}, {1, 1, 1, 1, 6}});
    Press({0, 0});
    MoveTo({1, 0});
    MoveTo({2, 0});
    MoveTo({3, 0});
    p.Frame();
    ASSERT_EQ(Path(), (std::vector<Crood>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));

    MoveTo({1, 0});  // an older cell of the path
    MoveTo({3, 0});  // the last cell itself
    p.Frame();
    // Neither move changes the path: stepping back works only onto the cell directly before the
    // last, which is (2,0) here.
    EXPECT_EQ(Path().size(), 4u);

    MoveTo({2, 0});
    p.Frame();
    EXPECT_EQ(Path(), (std::vector<Crood>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_TRUE(p.board.log.Has("Unselect(3,0,240)"));
    EXPECT_TRUE(p.board.log.Has("Unline(2,0>3,0)"));
    EXPECT_EQ(p.board.log.Starting("Preview").back(), "Preview(2,0,3)");

    // Both moves are handled in one frame, yet each removes just one cell, taking the path from
    // three cells to one.
    MoveTo({1, 0});
    MoveTo({0, 0});
    p.Frame();
    EXPECT_EQ(Path(), (std::vector<Crood>{{0, 0}}));
    // Links are undone from the newest to the oldest.
    EXPECT_THAT(p.board.log.Starting("Unline"), ElementsAre("Unline(2,0>3,0)", "Unline(1,0>2,0)", "Unline(0,0>1,0)"));
}

TEST_F(TouchFixture, ReleasingASingleCellDeselectsItAndQueuesNoMerge) {
    Press({0, 0});
    Release();
    p.RunFor(0.5);
    EXPECT_THAT(p.board.log.Starting("Select"), ElementsAre("Select(0,0,330)"));
    EXPECT_TRUE(p.board.log.Has("Unselect(0,0,240)"));
    EXPECT_TRUE(p.board.log.Has("UnlineAll"));
    EXPECT_TRUE(p.board.log.Has("HidePreview"));
    EXPECT_THAT(p.spy.merges, IsEmpty());
    // Without a merge there is no settlement either, so a tap costs no move.
    EXPECT_EQ(p.spy.posts, 0);
    EXPECT_TRUE(p.touch.Connects().empty());
}

TEST_F(TouchFixture, ArmedCrashPropCrashesTheTouchedTileAndDisarms) {
    p.global.propCrashNum = 1;
    Press({2, 0});
    // The press has already been spent on the prop, so this move must not start a path at (3,0).
    MoveTo({3, 0});
    p.Frame();
    EXPECT_TRUE(p.board.log.Has("UseCrashProp(2,0)"));
    EXPECT_EQ(p.global.propCrashNum, 0);
    EXPECT_TRUE(p.touch.Connects().empty());
    EXPECT_EQ(p.board.log.Count("Select"), 0);

    Release();
    p.RunFor(1.0);
    EXPECT_THAT(p.spy.falls, ElementsAre(std::vector<Crood>{{2, 0}}));
    // Column 2 read upwards was 2, 4, 5. The 2 is crashed, 4 and 5 drop a row and a new 1 enters
    // on top.
    EXPECT_EQ(p.board.Values(), (std::vector<std::vector<int>>{{3, 4, 1, 6, 1},  //
                                                               {2, 3, 5, 5, 6},
                                                               {1, 1, 4, 3, 4}}));

    // The prop count is back at 0, so the next press selects a tile as usual.
    Press({2, 0});
    p.Frame();
    EXPECT_TRUE(p.board.log.Has("Select(2,0,330)"));
}

TEST_F(TouchFixture, EachJoinedCellVibratesUnlessVibrationIsMuted) {
    for (bool muted : {false, true}) {
        MovePipeline fresh;
        fresh.board.Load({{6, 5, 6, 5, 6}, {5, 6, 5, 6, 5}, {1, 1, 1, 6, 6}});
        fresh.global.vibrateMute = muted;
        fresh.Start();
        fresh.Drag({{0, 0}, {1, 0}, {2, 0}});
        fresh.Frame();
        // Three cells give two vibrations, because the pressed cell starts the path and only the
        // cells joined after it count.
        EXPECT_EQ(fresh.vibration.PopCount(), muted ? 0u : 2u) << muted;
    }
}
