/*
 * Runs the shuffle, double, crash and filter props through the pipeline on virtual time, then
 * checks the board, the recorded view calls, the saves and the lock. A test loads its board top
 * row first, requests the prop and advances the clock until the lock depth is back at 0. Cells are
 * written (column, row) with row 0 at the bottom, so (0,0) is the first tile of the last row
 * listed.
 */
#include "tests/game/moves/MovePipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace pm;
using namespace pm::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Started, with the board's call log cleared of the start-up calls.
struct StartedClean : Started {
    // Only the board's log is emptied, so the save count and the spy's lists still include
    // anything from start-up.
    explicit StartedClean(const Grid& topDown) : Started(topDown) { board.log.Clear(); }
};

}  // namespace

TEST(PropShuffle, SortsTheBoardIntoReadingOrderFromTheTopLeft) {
    StartedClean p({{9, 1, 4, 2, 6},  //
               {3, 7, 1, 5, 2},
               {8, 4, 3, 1, 12}});
    p.board.UseShuffleProp();
    p.RunFor(0.5);
    EXPECT_EQ(p.board.Values(), (Grid{{1, 1, 1, 2, 2},  //
                                      {3, 3, 4, 4, 5},
                                      {6, 7, 8, 9, 12}}));
    // In sorted order the 8 is the thirteenth tile, index 12. With five columns that is the third
    // row from the top, column 2, which is cell (2,0).
    EXPECT_TRUE(p.board.log.Has("ShuffleMove(0,0>2,0 330,120)"));  // the 8 at the bottom left
    EXPECT_EQ(p.board.saves, 1);
    EXPECT_EQ(p.board.lockDepth, 0);
}

TEST(PropShuffle, ASortedBoardMovesNothingAndStillWaits450Ms) {
    StartedClean p({{1, 1, 1, 2, 2}, {3, 3, 3, 4, 4}, {5, 5, 6, 7, 8}});
    p.board.UseShuffleProp();
    p.Frame();
    // The two runs bracket the 450 ms wait: after this one the board is still locked, and 30 ms
    // more finishes it.
    p.RunFor(0.43);
    EXPECT_EQ(p.board.log.Count("ShuffleMove"), 0);
    EXPECT_FALSE(p.board.log.Has("ShuffleNode"));
    EXPECT_EQ(p.board.lockDepth, 1);
    p.RunFor(0.03);
    EXPECT_TRUE(p.board.log.Has("ShuffleNode"));
    EXPECT_EQ(p.board.saves, 1);
    EXPECT_EQ(p.board.lockDepth, 0);
}

TEST(PropDouble, RaisesEveryTileByOneAndFlipsTheViews) {
    StartedClean p({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 1, 2, 3, 4}});
    p.board.UseDoubleProp();
    p.Frame();
    EXPECT_EQ(p.board.Values(), (Grid{{2, 3, 4, 5, 6}, {7, 8, 9, 10, 11}, {12, 2, 3, 4, 5}}));
    // Matches the whole log, so any other board call during the prop would fail here.
    EXPECT_THAT(p.board.log.lines, ElementsAre("DoubleNode(1,0,90,0,330)"));
    EXPECT_EQ(p.board.saves, 1);
    EXPECT_EQ(p.board.lockDepth, 1);  // the board stays locked while the tiles flip
    p.RunFor(0.34);
    EXPECT_EQ(p.board.lockDepth, 0);
}

TEST(PropCrash, ABottomTileLeavesAndItsColumnDropsByOne) {
    StartedClean p({{1, 2, 3, 4, 5}, {6, 5, 4, 3, 2}, {2, 3, 4, 5, 6}});
    p.board.refillValue = 1;
    p.board.UseCrashProp({3, 0});
    p.RunFor(1.0);
    EXPECT_TRUE(p.board.log.Has("Crash(3,0 200)"));
    EXPECT_THAT(p.spy.falls, ElementsAre(std::vector<Crood>{{3, 0}}));
    // Column 3 read upwards was 5, 3, 4. The 5 leaves, 3 and 4 drop a row and the refill value 1
    // enters on top.
    EXPECT_EQ(p.board.Values(), (Grid{{1, 2, 3, 1, 5}, {6, 5, 4, 4, 2}, {2, 3, 4, 3, 6}}));
    EXPECT_THAT(p.board.log.Starting("Rent"), ElementsAre("Rent(0,1,3,2 s0.2 120)"));
    EXPECT_EQ(p.board.lockDepth, 0);
}

TEST(PropFilter, RemovesEveryTileOfTheValueAndFallsIntoTheGaps) {
    struct Case {
        int filter;
        std::vector<Crood> removed;
    };
    for (const Case& c : {Case{3, {{1, 0}, {3, 1}, {2, 2}}}, Case{9, {}}}) {
        StartedClean p({{1, 2, 3, 4, 5}, {6, 5, 4, 3, 2}, {2, 3, 4, 5, 6}});
        p.spy.AddFilterCommand(c.filter);
        p.RunFor(1.0);
        EXPECT_EQ(p.board.log.Count("FilterReturn"), static_cast<int>(c.removed.size())) << c.filter;
        // The fall is queued once in both cases. With 9, which is not on the board, it carries an
        // empty list.
        EXPECT_THAT(p.spy.falls, ElementsAre(c.removed)) << c.filter;
        EXPECT_EQ(p.board.log.Count("Rent"), static_cast<int>(c.removed.size())) << c.filter;
        EXPECT_EQ(p.board.saves, 2);  // the filter, then the fall
        EXPECT_EQ(p.board.lockDepth, 0);
        // With no tile removed, the check becomes that no cell is left at 0.
        for (const auto& row : p.board.Values())
            for (int v : row) EXPECT_NE(v, c.removed.empty() ? 0 : c.filter);
    }
}
