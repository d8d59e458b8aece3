/*
 * Drives a frame scheduler with a virtual clock to pin down when per-frame actions, timers and
 * frame waits run. A test starts a frame on the clock, then runs actions or fires timers by hand,
 * so time moves in exact steps without sleeping. The last tests cover what a loop needs in order
 * to sleep: whether the next frame is wanted and when the earliest timer is due.
 */
#include "engine/core/FrameScheduler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pm;

TEST(FrameScheduler, ActionsRunInAscendingOrderAndCanBeRemovedFromInside) {
    VirtualClock clock;
    FrameScheduler s(clock);
    std::vector<int> ran;
    // The id is declared ahead so that the action of order -1 can capture it by reference; it gets
    // its value below, before the first run.
    FrameScheduler::ActionId late = 0;
    s.AddAction(5, [&] { ran.push_back(5); });
    s.AddAction(-1, [&] {
        ran.push_back(-1);
        s.RemoveAction(late);  // removed during the frame: does not run in it
    });
    late = s.AddAction(9, [&] { ran.push_back(9); });
    s.AddAction(0, [&] { ran.push_back(0); });
    s.RunActions();
    s.RunActions();
    EXPECT_EQ(ran, (std::vector<int>{-1, 0, 5, -1, 0, 5}));
}

TEST(FrameScheduler, TimersFireOnceInDueOrderAndDisposedOnesNever) {
    VirtualClock clock;
    FrameScheduler s(clock);
    std::vector<std::string> fired;
    // The returned handle is dropped, yet the timer still fires: a handle cancels through Dispose,
    // not by going out of scope.
    s.After(0.5, [&] { fired.push_back("b"); });
    auto cancelled = s.After(0.2, [&] { fired.push_back("never"); });
    s.After(0.1, [&] { fired.push_back("a"); });
    EXPECT_TRUE(cancelled.Pending());
    cancelled.Dispose();
    EXPECT_FALSE(cancelled.Pending());
    for (int i = 0; i < 60; ++i) {
        clock.BeginFrame();
        s.FireTimers();
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
}

TEST(FrameScheduler, TimerAddedWhileFiringWaitsForALaterFrame) {
    VirtualClock clock;
    FrameScheduler s(clock);
    int count = 0;
    std::function<void()> again = [&] {
        ++count;
        // A delay of zero is already due, so without the rule under test this timer would add and
        // fire itself endlessly within one call.
        s.After(0, again);
    };
    s.After(0, again);
    clock.BeginFrame();
    s.FireTimers();
    EXPECT_EQ(count, 1);
    clock.BeginFrame();
    s.FireTimers();
    EXPECT_EQ(count, 2);
}

TEST(Clock, VirtualClockAdvancesOneSixtiethPerFrameAndMovesWallTime) {
    VirtualClock clock(1'000'000, 3600);
    for (int i = 0; i < 120; ++i) clock.BeginFrame();
    EXPECT_NEAR(clock.RunTime(), 2.0, 1e-9);
    // 120 frames of a sixtieth make 2 seconds, which adds 2000 ms to the starting wall time.
    EXPECT_EQ(clock.UtcNowMs(), 1'002'000);
    clock.SetUtcNowMs(5'000);
    // This sets the length of the coming frame, so wall time goes from 5000 to 5500 ms.
    clock.SetNextFrameTime(0.5);
    clock.BeginFrame();
    EXPECT_DOUBLE_EQ(clock.FrameTime(), 0.5);
    EXPECT_EQ(clock.UtcNowMs(), 5'500);
    EXPECT_EQ(clock.LocalOffsetSeconds(0), 3600);
}

TEST(FrameScheduler, ATimerOfOneSecondFiresOnTheSixtiethFrameWhereverItStarts) {
    VirtualClock clock;
    FrameScheduler s(clock);
    // The 200 starting points give the running time different rounding errors, and none of them
    // may push the timer to frame 59 or 61.
    for (int start = 0; start < 200; ++start) {
        int fired = -1;
        s.After(1.0, [&] { fired = 0; });
        int frames = 0;
        while (fired < 0 && frames < 100) {
            clock.BeginFrame();
            s.FireTimers();
            ++frames;
        }
        ASSERT_EQ(frames, 60) << "started after " << start << " frames";
        clock.BeginFrame();  // the next start one frame later
    }
}

// What a window loop asks before it sleeps: is a frame wanted, and when is the next timer due.
TEST(FrameScheduler, OnlyEveryFrameActionsFrameWaitsAndRequestsWantTheNextFrame) {
    VirtualClock clock;
    FrameScheduler s(clock);
    FrameScheduler::Scope scope(s);
    int polls = 0;
    // An on-demand action runs whenever a frame happens but does not ask for one, so it lets the
    // loop sleep.
    s.AddAction(0, [&] { ++polls; }, FrameScheduler::Pace::OnDemand);
    EXPECT_FALSE(s.WantsNextFrame());
    auto countdown = s.AddAction(1, [] {});
    EXPECT_TRUE(s.WantsNextFrame());
    s.RemoveAction(countdown);
    EXPECT_FALSE(s.WantsNextFrame());

    s.RequestFrame();
    EXPECT_TRUE(s.WantsNextFrame());
    s.RunActions();  // the request is for one frame
    EXPECT_FALSE(s.WantsNextFrame());
    EXPECT_EQ(polls, 1);

    // The lambda has no captures, so its coroutine does not depend on the temporary closure.
    // NextFrame is given no scheduler and relies on the scope above.
    auto waiting = [](FrameScheduler&) -> Task<void> { co_await NextFrame(); }(s);
    EXPECT_TRUE(s.WantsNextFrame());
    clock.BeginFrame();
    s.FireTimers();
    EXPECT_TRUE(waiting.IsDone());
    EXPECT_FALSE(s.WantsNextFrame());
}

TEST(FrameScheduler, NextDueIsTheEarliestTimerNotDisposed) {
    VirtualClock clock;
    FrameScheduler s(clock);
    EXPECT_FALSE(s.NextDue());
    TimerHandle soon = s.After(2, [] {});
    s.After(5, [] {});
    EXPECT_DOUBLE_EQ(*s.NextDue(), 2);
    soon.Dispose();
    EXPECT_DOUBLE_EQ(*s.NextDue(), 5);
    clock.SetNextFrameTime(6);
    clock.BeginFrame();
    // One frame of 6 seconds passes both due times, but the timer at 2 was disposed, so one timer
    // is counted.
    EXPECT_EQ(s.FireTimers(), 1u);
    EXPECT_FALSE(s.NextDue());
}
