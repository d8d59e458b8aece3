/*
 * Tests coroutine tasks on virtual time: eager start, resumption after delays and frames, passing
 * of results and errors, and the ways a wait can be cancelled. Small helper coroutines wait and
 * then record, return or throw, and the loop object advances the clock and scheduler frame by
 * frame at a sixtieth of a second each. A task runs inside the call that makes it until its first
 * real wait; after that it moves on when a frame, a completion source or a cancellation resumes
 * it.
 */
#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "tests/support/VirtualTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pm;

namespace {

using Loop = test::VirtualTime;

// The name is taken by value so that the coroutine frame owns a copy across the delay. The log is
// a reference and must outlive the task.
Task<void> Record(std::vector<std::string>& log, std::string name, int ms) {
    log.push_back(name + " start");
    co_await Delay(ms);
    log.push_back(name + " end");
}

Task<int> Answer(int ms) {
    co_await Delay(ms);
    co_return 42;
}

Task<int> Fail(int ms) {
    co_await Delay(ms);
    throw std::runtime_error("boom");
}

}  // namespace

TEST(Task, RunsEagerlyUpToFirstSuspension) {
    Loop loop;
    std::vector<std::string> log;
    auto t = Record(log, "a", 100);
    EXPECT_EQ(log, (std::vector<std::string>{"a start"}));
    EXPECT_FALSE(t.IsDone());
    loop.Frames(10);
    EXPECT_TRUE(t.IsDone());
    EXPECT_EQ(log.back(), "a end");
}

TEST(Task, DelaysResumeInTimeOrderOnVirtualClock) {
    Loop loop;
    std::vector<std::string> log;
    auto slow = Record(log, "slow", 500);
    auto fast = Record(log, "fast", 100);
    auto mid = Record(log, "mid", 300);
    loop.Frames(5);  // 83 ms: nothing due yet
    EXPECT_EQ(log.size(), 3u);
    // 65 frames in all are about 1083 ms, enough for the 500 ms delay as well.
    loop.Frames(60);
    EXPECT_EQ(log, (std::vector<std::string>{"slow start", "fast start", "mid start", "fast end", "mid end", "slow end"}));
}

TEST(Task, DelayWaitsAtLeastItsTime) {
    Loop loop;
    std::vector<std::string> log;
    auto t = Record(log, "x", 1000);
    // 59 frames are about 983 ms, just short of the delay; the sixtieth completes it.
    loop.Frames(59);
    EXPECT_FALSE(t.IsDone());
    loop.Frames(1);
    EXPECT_TRUE(t.IsDone());
}

TEST(Task, AwaitReturnsValueAndExceptionReachesAwaiter) {
    Loop loop;
    std::string caught;
    int value = 0;
    // The lambda must outlive its coroutine: the frame refers to its captures.
    auto body = [&]() -> Task<void> {
        value = co_await Answer(50);
        try {
            co_await Fail(50);
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    };
    auto outer = body();
    loop.Frames(20);
    EXPECT_TRUE(outer.IsDone());
    // The awaited failure was caught inside the body, so the outer task ends normally.
    EXPECT_FALSE(outer.IsFaulted());
    EXPECT_EQ(value, 42);
    EXPECT_EQ(caught, "boom");
}

TEST(Task, WhenAllWaitsForEveryTaskAndRethrowsFirstFailure) {
    Loop loop;
    std::vector<std::string> log;
    auto all = WhenAll(Record(log, "a", 200), Record(log, "b", 100));
    // 7 frames are about 117 ms, so "b" has ended and "a" has not; 13 frames, about 217 ms, cover
    // both.
    loop.Frames(7);
    EXPECT_FALSE(all.IsDone());
    loop.Frames(6);
    EXPECT_TRUE(all.IsDone());
    EXPECT_EQ(log.size(), 4u);

    std::vector<Task<void>> list;
    // The list holds tasks without a value, so this wrapper awaits the int task and lets its
    // exception through.
    list.push_back([]() -> Task<void> { co_await Fail(10); }());
    list.push_back(Record(log, "c", 100));
    auto both = WhenAll(std::move(list));
    loop.Frames(10);
    ASSERT_TRUE(both.IsDone());
    EXPECT_EQ(log.back(), "c end");  // the failure did not cut the other task short
    EXPECT_THROW(both.Get(), std::runtime_error);
}

TEST(Task, DetachedTaskRunsToItsEndAndUnobservedFailureIsLogged) {
    Loop loop;
    Log::Capture capture;
    std::vector<std::string> log;
    Record(log, "detached", 100).Detach();
    { auto dropped = Fail(50); }
    // The dropped task object no longer exists, but its coroutine goes on to throw after 50 ms;
    // with no one left to receive the error, it goes to the log.
    loop.Frames(10);
    EXPECT_EQ(log.back(), "detached end");
    EXPECT_TRUE(capture.ContainsError("boom"));
}

TEST(Task, OwnerGoneMeansNoResume) {
    Loop loop;
    auto owner = std::make_unique<Lifetime>();
    bool resumedIntoOwner = false;
    auto body = [](const Lifetime& life, bool& flag) -> Task<void> {
        // From here on the coroutine is tied to the owner: when the delay ends and the owner is
        // gone, the wait throws TaskCancelled instead of reaching the write to the flag.
        co_await BindLifetime(life);
        co_await Delay(100);
        flag = true;
    };
    auto t = body(*owner, resumedIntoOwner);
    owner.reset();
    loop.Frames(20);
    EXPECT_FALSE(resumedIntoOwner);
    EXPECT_TRUE(t.IsDone());
    EXPECT_THROW(t.Get(), TaskCancelled);
}

TEST(Task, CompletionSourceResumesWaiter) {
    Loop loop;
    TaskCompletionSource<std::string> source;
    std::string got;
    auto wait = [&]() -> Task<void> { got = co_await source.GetTask(); };
    auto t = wait();
    EXPECT_FALSE(t.IsDone());
    source.SetResult("reply");
    // No frame has passed: setting the result resumes the waiter within that call.
    EXPECT_TRUE(t.IsDone());
    EXPECT_EQ(got, "reply");
}

TEST(Task, NextFrameResumesOnTheFollowingFrame) {
    Loop loop;
    // One frame goes by first, so the count is 1 when the body starts and its three waits end on
    // frames 2, 3 and 4.
    loop.Frame();
    std::vector<uint64_t> frames;
    auto body = [&]() -> Task<void> {
        for (int i = 0; i < 3; ++i) {
            co_await NextFrame();
            frames.push_back(loop.clock.FrameCount());
        }
    };
    auto t = body();
    loop.Frames(5);
    EXPECT_EQ(frames, (std::vector<uint64_t>{2, 3, 4}));
}

TEST(Task, LongChainOfSynchronousAwaitsDoesNotGrowTheStack) {
    auto leaf = []() -> Task<int> { co_return 1; };
    auto body = [&]() -> Task<int> {
        int sum = 0;
        // The leaf finishes without suspending, so each await goes straight on. If every one left
        // a stack frame behind, 200000 of them would overflow the stack.
        for (int i = 0; i < 200000; ++i) sum += co_await leaf();
        co_return sum;
    };
    auto chain = body();
    EXPECT_EQ(chain.Get(), 200000);
}

TEST(Task, SchedulerShutdownUnwindsWaitingTasks) {
    bool cleanedUp = false;
    {
        Loop loop;
        struct Guard {
            bool& flag;
            ~Guard() { flag = true; }
        };
        // The flag is passed as a parameter because the closure is a temporary: a capture would
        // dangle once the coroutine is suspended.
        [](bool& flag) -> Task<void> {
            Guard g{flag};
            co_await Delay(10'000);
        }(cleanedUp).Detach();
    }
    // The loop was destroyed with the delay still pending, which unwound the coroutine and ran the
    // guard's destructor.
    EXPECT_TRUE(cleanedUp);
}

TEST(Task, ASourceCancelledBeforeItsTaskIsMadeReadsAsCancelled) {
    TaskCompletionSource<int> source;
    source.Cancel();
    // The source remembers the cancellation, so a task taken from it afterwards is already done
    // and throws when read.
    auto t = source.GetTask();
    ASSERT_TRUE(t.IsDone());
    EXPECT_THROW(t.Get(), TaskCancelled);
}
