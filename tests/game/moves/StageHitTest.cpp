/*
 * Checks when the move hint appears and disappears on virtual time. The fake board's hit set
 * supplies the hint's cells, and the tests count the tiles shown in its log. The hint comes up at
 * game start, a touch or a pause hides it, and five quiet seconds after the last command a new
 * search may show it again. A search that finds nothing keeps it off until another game start.
 */
#include "tests/game/moves/MovePipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace pm;
using namespace pm::test;
using ::testing::ElementsAre;

namespace {

struct HintFixture : ::testing::Test {
    HintFixture() {
        p.board.Load({{6, 5, 6, 5, 6}, {5, 6, 5, 6, 5}, {1, 1, 2, 3, 4}});
        p.board.hit = std::set<Crood>{{0, 0}, {1, 0}};
    }
    // Counts tiles, not displays: the hint has two cells, so 2 means shown once and 4 means shown
    // twice.
    int Shown() const { return p.board.log.Count("Hit("); }
    MovePipeline p;
};

}  // namespace

TEST_F(HintFixture, ShowsAtGameStartHidesOnATouchAndReturnsFiveSecondsAfterTheLastCommand) {
    p.Start();
    p.Frame();
    EXPECT_THAT(p.board.log.Starting("Hit("), ElementsAre("Hit(0,0 s0.1 500)", "Hit(1,0 s0.1 500)"));

    p.spy.AddTouchCommand(CState::BeganTouch, FakeBoard::At({3, 0}));
    p.Frame();
    EXPECT_TRUE(p.board.log.Has("UnHit(0,0)"));
    EXPECT_TRUE(p.board.log.Has("UnHit(1,0)"));

    // A later command starts the five seconds again.
    p.RunFor(3.0);
    p.spy.AddTouchCommand(CState::EndedTouch, GameConst::ErrorPosition);
    p.Frame();
    // By now more than five seconds have passed since the press but not since the release, so a
    // count still at 2 proves the wait was restarted.
    p.RunFor(4.9);
    EXPECT_EQ(Shown(), 2);
    p.RunFor(0.2);
    EXPECT_EQ(Shown(), 4);
    // The display at game start does not go through this counter; only the delayed search does.
    EXPECT_EQ(p.spy.hits, 1);
}

TEST_F(HintFixture, PauseAndResumeHideTheHint) {
    p.Start();
    p.Frame();
    p.board.log.Clear();
    p.bus.Publish(EventGamePause{.IsPause = true});
    // No frame runs after the publish, so the hint must be hidden inside the event callback
    // itself.
    EXPECT_THAT(p.board.log.Starting("UnHit"), ElementsAre("UnHit(0,0)", "UnHit(1,0)"));
    p.RunFor(6.0);  // the hint's record waits in the paused queue
    EXPECT_EQ(Shown(), 0);
    p.bus.Publish(EventGamePause{.IsPause = false});
    p.Frame();
    EXPECT_EQ(Shown(), 2);
}

TEST_F(HintFixture, StaysOffOnceASearchFindsNoMoveUntilTheNextGameStart) {
    p.Start();
    p.Frame();
    p.board.hit.reset();
    p.spy.AddTouchCommand(CState::EndedTouch, GameConst::ErrorPosition);
    p.Frame();
    p.RunFor(5.1);
    EXPECT_EQ(p.spy.hits, 1);  // the search ran and found nothing

    p.spy.AddTouchCommand(CState::EndedTouch, GameConst::ErrorPosition);
    p.Frame();
    // Long enough for two more five-second waits, so an unchanged search count means none was
    // queued.
    p.RunFor(12.0);
    EXPECT_EQ(p.spy.hits, 1);
    EXPECT_EQ(Shown(), 2);

    p.board.hit = std::set<Crood>{{0, 0}, {1, 0}};
    p.Start();
    p.Frame();
    EXPECT_EQ(Shown(), 4);
}

TEST_F(HintFixture, HitTipDrawsALineBetweenTwoTilesUnlessAnEndIsTheNoTipCell) {
    p.hit.HitTip({0, 0}, {1, 0});
    // The cell (-100, -100) suppresses the line at either end, so of the three calls only the
    // first one draws.
    p.hit.HitTip({-100, -100}, {1, 0});
    p.hit.HitTip({0, 0}, {-100, -100});
    EXPECT_EQ(p.line.log.lines, std::vector<std::string>{fmt::format("RentLine({},{}>{},{})", FakeBoard::At({0, 0}).x,
                                                                     FakeBoard::At({0, 0}).y, FakeBoard::At({1, 0}).x,
                                                                     FakeBoard::At({1, 0}).y)});
}
