/*
 * Follows a move from the merge command through settlement, the tile animation, the fall and the
 * refill, and checks each stage's view calls and timing. A merge path ends at its target cell; the
 * cells it empties are passed on as a fall command, which compacts the columns and fills the gaps.
 * The board lock has to cover the whole chain and return to 0 even when a stage fails. Some tests
 * queue the fall directly to examine it without a merge.
 */
#include "game/moves/StageMerge.h"

#include "engine/core/Log.h"
#include "tests/game/moves/MovePipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace pm;
using namespace pm::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {


}  // namespace

TEST(StageMerge, MergeValueIsTheLargestPowerOfTwoNotAboveTheCappedScore) {
    // A score of 6 gives 2 because 4 <= 6 < 8. Scores 0 and 1 still give 1, the lowest result, and
    // 8192, which is 2 to the 13th, is held at 11.
    const std::vector<std::pair<double, int>> table = {{0, 1},    {1, 1},    {2, 1},    {4, 2},    {6, 2},
                                                       {8, 3},    {12, 3},   {1023, 9}, {1024, 10}, {2047, 10},
                                                       {2048, 11}, {3072, 11}, {8192, 11}};
    for (auto [score, p] : table) EXPECT_EQ(StageMerge::MergeValue(score), p) << score;
}

TEST(StageMerge, PathValuesDecideTheMergedValueAndTheTopTileSequence) {
    struct Case {
        std::vector<int> values;  // along the bottom row from (0, 0)
        double score;
        bool topTile;
        std::vector<Crood> fall;
    };
    // The score is the sum of 2 to the power of each value: three tiles of 1 give 6, and two tiles
    // of 10 give 2048. Below value 11 the target stays on the board and only the other cells fall.
    // At 11 the target leaves as well, so it joins the fall list.
    const std::vector<Case> cases = {
        {{1, 1}, 4, false, {{0, 0}}},
        {{1, 1, 1}, 6, false, {{0, 0}, {1, 0}}},
        {{10, 10}, 2048, true, {{0, 0}, {1, 0}}},
        {{10, 10, 10}, 3072, true, {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        // Cells of the bottom row beyond the path are filled with 6, a value no path here uses.
        std::vector<int> bottom(5, 6);
        std::vector<Crood> path;
        for (size_t i = 0; i < c.values.size(); ++i) {
            bottom[i] = c.values[i];
            path.push_back({static_cast<int>(i), 0});
        }
        Started p({{5, 4, 5, 4, 5}, {4, 5, 4, 5, 4}, bottom});
        p.spy.AddMergeCommand(path);
        p.Frame();
        // Settlement runs in the frame of the merge, before any tile has landed.
        EXPECT_EQ(p.level.score, c.score);
        if (!c.topTile) {
            // The score is already settled, yet the target still holds its old value; the raised
            // one comes later in the sequence.
            EXPECT_EQ(p.board.Value(path.back().x, path.back().y), c.values.back());
        }
        EXPECT_EQ(p.board.lockDepth, 1);

        p.RunFor(2.0);
        const Crood target = path.back();
        const Vec3 targetPos = FakeBoard::At(target);
        const std::string merged =
            c.topTile ? fmt::format("MergeMax(11,{},0>{},{} 200,1000,7)", target.x, targetPos.x, targetPos.y)
                      : fmt::format("MergeNode(2,{},0 s1 120,120)", target.x);
        EXPECT_TRUE(p.board.log.Has(merged)) << c.score;
        // One return for each path tile except the target, which the others move into.
        EXPECT_EQ(p.board.log.Count("MergeReturn"), static_cast<int>(path.size()) - 1);
        EXPECT_TRUE(p.board.log.Has(fmt::format("MergeReturn(0,0>{},{} s1 120)", targetPos.x, targetPos.y)));
        EXPECT_THAT(p.spy.falls, ElementsAre(c.fall)) << c.score;
        EXPECT_EQ(p.board.lockDepth, 0);
        EXPECT_EQ(p.board.saves, 1);  // the fall; the settlement saved the merge's board through the level
        EXPECT_EQ(p.audio.log.lines, std::vector<std::string>{"Merge(1)"});
    }
}

TEST(StageMerge, CountsThePathsPayPalBallsForSettlement) {
    Started p({{5, 4, 5, 4, 5}, {4, 5, 4, 5, 4}, {1, 5, 6, 6, 6}});
    p.board.SetKind({1, 0}, ENodeState::EPPBall);
    std::vector<int> magic;
    auto sub = p.bus.Subscribe<EventMagicPP>([&](const EventMagicPP& e) { magic.push_back(e.PPCount); });
    p.spy.AddMergeCommand({{0, 0}, {1, 0}});
    p.RunFor(1.0);
    // 2 for the tile of value 1 plus 32 for the ball of value 5. The merged value is 5, since 32
    // <= 34 < 64, so the target keeps its number but turns back into a normal tile.
    EXPECT_EQ(p.level.score, 34);
    EXPECT_THAT(magic, ElementsAre(-1));
    EXPECT_EQ(p.board.Value(1, 0), 5);
    EXPECT_EQ(p.board.Kind(1, 0), ENodeState::ENormal);
}

TEST(StageMerge, AFailingSequenceLogsUnlocksAndStillRefillsWhatItEmptied) {
    Log::Capture capture;
    Started p({{5, 4, 5, 4, 5}, {4, 5, 4, 5, 4}, {1, 1, 6, 6, 6}});
    p.board.failMerge = true;
    p.spy.AddMergeCommand({{0, 0}, {1, 0}});
    p.RunFor(1.0);
    EXPECT_TRUE(capture.ContainsError("StageMerge: merge failed: tile lost"));
    // The fall must be queued on the failure path too; otherwise the cell the merge emptied would
    // stay a hole in column 0.
    EXPECT_THAT(p.spy.falls, ElementsAre(std::vector<Crood>{{0, 0}}));
    EXPECT_EQ(p.board.lockDepth, 0);
    EXPECT_NE(p.board.Value(0, 2), 0);
}

TEST(StageFall, AFailingRefillLogsAndUnlocks) {
    Log::Capture capture;
    Started p({{5, 4, 5, 4, 5}, {4, 5, 4, 5, 4}, {1, 1, 6, 6, 6}});
    p.board.failRefill = true;
    p.spy.AddFallCommand({{0, 0}});
    p.RunFor(1.0);
    EXPECT_TRUE(capture.ContainsError("StageFall: fall failed: no value"));
    // A lock left behind here would keep the board blocked after the error, so the failing refill
    // has to release it as well.
    EXPECT_EQ(p.board.lockDepth, 0);
}

TEST(StageFall, ColumnsCompactDownwardsAndRefillBottomRowFirstWithOneDueBall) {
    // A ball is due once the count of moves without one exceeds 2, so 3 places a ball and 2 does
    // not.
    for (int nonePPStep : {3, 2}) {
        const bool due = nonePPStep > 2;
        Started p({{1, 2, 3, 4, 5},  //
                   {2, 3, 4, 5, 6},
                   {3, 4, 5, 6, 1}});
        p.global.nonePPStep = nonePPStep;
        p.board.refillValue = 6;
        p.spy.AddFallCommand({{0, 0}, {0, 1}, {2, 0}});
        p.Frame();
        // In column 0 the two lower cells are empty, so the top tile drops two rows. In column 2
        // both remaining tiles drop one. The lower tile of a column moves first.
        EXPECT_THAT(p.board.log.Starting("FallMove"),
                    ElementsAre("FallMove(0,2>0,0 444)", "FallMove(2,1>2,0 444)", "FallMove(2,2>2,1 444)"));
        p.RunFor(1.0);
        EXPECT_THAT(p.board.log.Starting("RandomValue"),
                    ElementsAre("RandomValue(0,1,true)", "RandomValue(0,2,true)", "RandomValue(2,2,false)"));
        const int ball = due ? static_cast<int>(ENodeState::EPPBall) : 0;
        // The first number is the tile kind. Only the first refilled cell, (0,1), can receive the
        // due ball; the others stay normal.
        EXPECT_THAT(p.board.log.Starting("Rent"),
                    ElementsAre(fmt::format("Rent({},6,0,1 s0.2 120)", ball), "Rent(0,6,0,2 s0.2 120)",
                                "Rent(0,6,2,2 s0.2 120)"));
        // The count is cleared only when a ball was actually placed.
        EXPECT_EQ(p.global.clears, due ? 1 : 0);
        EXPECT_EQ(p.board.Values(), (Grid{{6, 2, 6, 4, 5},  //
                                          {6, 3, 3, 5, 6},
                                          {1, 4, 4, 6, 1}}));
        EXPECT_EQ(p.board.lockDepth, 0);
        EXPECT_EQ(p.board.saves, 1);
    }
}

TEST(StageFall, RefillWaits444MsAfterMovingTilesAnd120MsWhenNothingMoved) {
    struct Case {
        Crood emptied;
        double before;
        double after;
    };
    // Emptying (1,0) leaves two tiles above to drop, so 0.43 and 0.45 bracket the 444 ms. Emptying
    // the top cell (1,2) moves nothing, so 0.1 and 0.135 bracket the 120 ms.
    for (const Case& c : {Case{{1, 0}, 0.43, 0.45}, Case{{1, 2}, 0.1, 0.135}}) {
        Started p({{1, 2, 3, 4, 5}, {2, 3, 4, 5, 6}, {3, 4, 5, 6, 1}});
        p.spy.AddFallCommand({c.emptied});
        p.Frame();
        p.RunFor(c.before);
        EXPECT_EQ(p.board.log.Count("Rent"), 0) << c.emptied.y;
        EXPECT_EQ(p.board.lockDepth, 1);
        p.RunFor(c.after - c.before);
        EXPECT_EQ(p.board.log.Count("Rent"), 1) << c.emptied.y;
        EXPECT_EQ(p.board.lockDepth, 0);
    }
}

TEST(StageMerge, TheBoardStaysLockedFromTheReleaseToTheEndOfTheRefill) {
    Started p({{5, 4, 5, 4, 5}, {4, 5, 4, 5, 4}, {1, 1, 6, 6, 6}});
    p.spy.AddMergeCommand({{0, 0}, {1, 0}});
    int frames = 0;
    // Steps one frame at a time so that even a single unlocked frame between the merge and its
    // fall is caught. The limit of 200 ends the loop if no refill ever comes.
    while (p.board.log.Count("Rent(") == 0 && frames < 200) {
        p.Frame();
        ++frames;
        // The frame that brings the refill is exempt, because the lock may be released within that
        // same frame.
        if (p.board.log.Count("Rent(") == 0) {
            ASSERT_GE(p.board.lockDepth, 1) << "unlocked at frame " << frames;
        }
    }
    EXPECT_EQ(p.board.lockDepth, 0);
    // Guards against a refill that comes too early, which would leave the loop with hardly any
    // frames to check.
    EXPECT_GT(frames, 20);
}

TEST(StageMerge, APropAskedForDuringTheMovePlaysOnceTheRefillIsDone) {
    Started p({{5, 4, 5, 4, 5}, {4, 5, 4, 5, 4}, {1, 1, 6, 6, 6}});
    p.spy.AddMergeCommand({{0, 0}, {1, 0}});
    // Three frames in, the merge is still playing, so the shuffle request has to wait in the
    // queue.
    p.Frames(3);
    p.board.UseShuffleProp();
    p.RunFor(2.0);
    const auto& lines = p.board.log.lines;
    auto rent = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Rent("); });
    auto shuffle =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("ShuffleMove("); });
    ASSERT_NE(rent, lines.end());
    ASSERT_NE(shuffle, lines.end());
    // The log is in call order, so comparing positions compares times. Both entries must exist
    // first, or an end iterator would take part in the comparison.
    EXPECT_LT(rent - lines.begin(), shuffle - lines.begin());
    EXPECT_EQ(p.board.lockDepth, 0);
}
