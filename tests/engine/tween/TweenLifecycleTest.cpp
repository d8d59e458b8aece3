/*
 * Follows tweens and sequences to the ways they can end: running out, being killed with or without
 * completion, losing their target, or outliving the Tweener. Callbacks, handles and awaited tasks
 * are checked side by side because they report an end differently. OnComplete fires only for a
 * completed tween, while awaiting code resumes after a kill or a lost target too and is cancelled
 * only when the Tweener goes. Time moves by direct Update calls, except in the last test, where a
 * virtual clock and a scheduler drive the frames.
 */
#include "engine/core/Clock.h"
#include "engine/core/FrameScheduler.h"
#include "engine/tween/Tweener.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

using namespace pm;

namespace {

class TweenLifecycleTest : public ::testing::Test {
protected:
    Node root{"Root"};
    Node& a = root.AddChild("A");
    Node& b = root.AddChild("B");
    // Held by pointer so that a test can destroy the tweener while nodes, handles and tasks live
    // on. The reference below must not be used after that.
    std::unique_ptr<Tweener> owned = std::make_unique<Tweener>();
    Tweener& tweener = *owned;
};

// The coroutine runs at once up to its first real wait. The log is passed by pointer and must
// outlive the task. A cancelled wait throws out of co_await, so the mark is logged only when the
// tween ended while its tweener was alive.
Task<void> AwaitThen(Tween t, std::vector<int>* log, int mark) {
    co_await t.AsTask();
    log->push_back(mark);
}

}  // namespace

TEST_F(TweenLifecycleTest, KillWithoutCompletingLeavesTheValueAndFiresNothing) {
    int completed = 0;
    auto t = tweener.MoveX(a, 10.f, 1.0).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    tweener.Update(0.3);
    t.Kill();
    EXPECT_FLOAT_EQ(a.Position().x, 3.f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(t.IsComplete());
    tweener.Update(1.0);
    EXPECT_FLOAT_EQ(a.Position().x, 3.f);
    EXPECT_EQ(completed, 0);
    t.Kill(true);  // an ended tween ignores further kills
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenLifecycleTest, KillWithCompletionJumpsToTheEndOfEveryStep) {
    std::vector<int> log;
    auto s = tweener.CreateSequence();
    s.Append(tweener.MoveX(a, 4.f, 1.0))
        .AppendCallback([&] { log.push_back(1); })
        .Append(tweener.Scale(a, 2.f, 1.0).SetDelay(0.5))
        .AppendCallback([&] { log.push_back(2); });
    s.OnComplete([&] { log.push_back(3); });
    // Completing by kill goes through the steps in order, firing the callbacks between them, and
    // skips the remaining time and the delay. The sequence's own OnComplete comes last.
    s.Kill(true);  // before its first frame, even
    EXPECT_EQ(a.Position().x, 4.f);
    EXPECT_EQ(a.Scale(), Vec3(2, 2, 2));
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(s.IsComplete());
    EXPECT_EQ(tweener.ActiveCount(), 0u);
}

TEST_F(TweenLifecycleTest, LoopsRestartOrAddTheirChangeEachCycle) {
    // Halfway through the second cycle, Restart gives 0.5 again, while Incremental adds the
    // finished cycle's 1 and gives 1.5. At the end they stand at 1 and 2.
    struct Case {
        LoopType type;
        float after1_5;
        float atEnd;
    } cases[] = {{LoopType::Restart, 0.5f, 1.f}, {LoopType::Incremental, 1.5f, 2.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Tweener tw;
        Node n;
        int completed = 0;
        tw.MoveX(n, 1.f, 1.0).SetEase(Ease::Linear).SetLoops(2, c.type).OnComplete([&] { ++completed; });
        // Three frames of 0.5 s pass one cycle boundary. OnComplete must stay silent there, since
        // it belongs to the end of the last cycle.
        for (int i = 0; i < 3; ++i) tw.Update(0.5);
        EXPECT_FLOAT_EQ(n.Position().x, c.after1_5);
        EXPECT_EQ(completed, 0);
        tw.Update(0.5);
        EXPECT_FLOAT_EQ(n.Position().x, c.atEnd);
        EXPECT_EQ(completed, 1);
    }
}

TEST_F(TweenLifecycleTest, EndlessIncrementalTurnKeepsTurningAndCompletesAtItsCycleEnd) {
    // The path light: a full turn every 5 s, each added to the last.
    auto light = tweener.RotateZ(a, -360.f, 5.0).SetRelative().SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
    // 12.5 s at 5 s a turn is two and a half turns, or -900 degrees. The angle is not wrapped, so
    // completing the third cycle below gives -1080.
    for (int i = 0; i < 25; ++i) tweener.Update(0.5);
    EXPECT_NEAR(a.Rotation().z, -900.f, 1e-3f);
    EXPECT_TRUE(light.IsPlaying());
    int completed = 0;
    light.OnComplete([&] { ++completed; });
    light.Kill(true);
    EXPECT_NEAR(a.Rotation().z, -1080.f, 1e-3f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenLifecycleTest, KillByNodeEndsItsTweensAndSequencesHoldingItOnly) {
    auto own = tweener.MoveX(a, 1.f, 1.0);
    auto seq = tweener.CreateSequence();
    // The sequence holds a only in its second step, which has not started when the kill comes.
    // That is enough to end the whole sequence, and it counts once, so the three are own, seq and
    // tied.
    seq.Append(tweener.MoveX(b, 1.f, 1.0)).Append(tweener.Scale(a, 2.f, 1.0));
    float counter = 0;
    // A tween over a getter and setter has no node of its own. SetTarget ties it to one, so that
    // kills by node and the node's destruction reach it.
    auto tied = tweener.To([&] { return counter; }, [&](float v) { counter = v; }, 5.f, 1.0).SetTarget(a);
    auto other = tweener.MoveY(b, 1.f, 1.0).SetId("RewardAnim");
    tweener.Update(0.1);
    EXPECT_EQ(tweener.Kill(a), 3);
    EXPECT_FALSE(own.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(tied.IsActive());
    EXPECT_TRUE(other.IsActive());
    EXPECT_EQ(tweener.Kill(std::string("RewardAnim"), true), 1);
    EXPECT_EQ(b.Position().y, 1.f);
    EXPECT_EQ(tweener.ActiveCount(), 0u);
}

TEST_F(TweenLifecycleTest, ACallbackMayKillOrCompleteItsOwnSequence) {
    int completed = 0;
    int calls = 0;
    Sequence s = tweener.CreateSequence();
    s.Append(tweener.MoveX(a, 1.f, 0.5))
        .AppendCallback([&] {
            ++calls;
            // The call comes from inside Update, at 0.5 s on the timeline. It finishes the y move
            // and fires OnComplete before returning, and the 0.1 s left of the frame must then
            // neither play nor complete the sequence again.
            s.Kill(true);
        })
        .Append(tweener.MoveY(a, 1.f, 0.5));
    s.OnComplete([&] { ++completed; });
    tweener.Update(0.6);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(a.Position(), Vec3(1, 1, 0));

    Sequence cut = tweener.CreateSequence();
    // The 2 s frame covers both moves. The first lands on 1 before its OnUpdate kills the
    // sequence, so the second must not start and y stays 0.
    cut.Append(tweener.MoveX(b, 1.f, 0.5).OnUpdate([&] { cut.Kill(); })).Append(tweener.MoveY(b, 1.f, 0.5));
    tweener.Update(2.0);
    EXPECT_FALSE(cut.IsActive());
    EXPECT_EQ(b.Position(), Vec3(1, 0, 0));
}

TEST_F(TweenLifecycleTest, ADestroyedTargetEndsTheTweenQuietly) {
    Node& doomed = root.AddChild("Doomed");
    int completed = 0;
    auto t = tweener.Move(doomed, {5, 5, 0}, 1.0).OnComplete([&] { ++completed; });
    auto seq = tweener.CreateSequence();
    int later = 0;
    seq.Append(tweener.MoveX(a, 1.f, 0.2))
        .Append(tweener.Scale(doomed, 0.f, 0.5))
        .AppendCallback([&] { ++later; });
    Node& unstarted = root.AddChild("Unstarted");
    auto never = tweener.Scale(unstarted, 3.f, 1.0);
    float counter = 0;
    // The setter only touches a local number, so the tween could go on without the node. It ends
    // because of its target alone.
    auto tied = tweener.To([&] { return counter; }, [&](float v) { counter = v; }, 5.f, 1.0).SetTarget(doomed);
    auto waiting = t.AsTask();

    // Destroyed before the first update, so this tween ends without having read a start value from
    // its node.
    unstarted.Destroy();
    tweener.Update(0.3);
    // At 0.3 s the sequence is 0.1 s into scaling the doomed node, so it is cut in the middle of a
    // step and its last callback is not reached.
    doomed.Destroy();
    float counted = counter;
    tweener.Update(0.3);
    tweener.Update(1.0);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(never.IsActive());
    EXPECT_FALSE(tied.IsActive());
    EXPECT_EQ(counter, counted);
    // Losing the target counts as a normal end for waiting code: the task finishes without an
    // error.
    EXPECT_TRUE(waiting.IsDone());
    EXPECT_FALSE(waiting.IsFaulted());
    EXPECT_EQ(tweener.ActiveCount(), 0u);
}

TEST_F(TweenLifecycleTest, AwaitingCodeResumesWhenTheTweenEndsForAnyReason) {
    std::vector<int> log;
    auto done = tweener.Scale(a, 0.f, 0.2);
    auto killed = tweener.MoveX(a, 1.f, 1.0);
    auto seq = tweener.CreateSequence();
    // The handle is kept so that the step can be awaited on its own after the sequence has taken
    // it over.
    auto step = tweener.MoveY(b, 1.f, 0.1);
    seq.Append(step).Append(tweener.MoveY(b, 2.f, 1.0));
    auto t1 = AwaitThen(done, &log, 1);
    auto t2 = AwaitThen(killed, &log, 2);
    auto t3 = AwaitThen(step, &log, 3);
    auto t4 = AwaitThen(Tween(), &log, 4);  // nothing to wait for
    EXPECT_EQ(log, (std::vector<int>{4}));
    tweener.Update(0.1);
    EXPECT_EQ(log, (std::vector<int>{4, 3}));  // a step's task ends with the step
    tweener.Update(0.1);
    EXPECT_EQ(log, (std::vector<int>{4, 3, 1}));
    EXPECT_EQ(a.Scale(), Vec3(0, 0, 0));  // resumed after the last value was set
    // The waiting coroutine resumes inside Kill itself, before the next line and without another
    // update.
    killed.Kill();
    EXPECT_EQ(log, (std::vector<int>{4, 3, 1, 2}));
    for (auto* t : {&t1, &t2, &t3, &t4}) {
        EXPECT_TRUE(t->IsDone());
        EXPECT_NO_THROW(t->Get());
    }
    EXPECT_TRUE(AwaitThen(done, &log, 5).IsDone());  // an ended tween: at once
}

TEST_F(TweenLifecycleTest, TasksStillWaitingWhenTheTweenerGoesAreCancelledAndHandlesStaySafe) {
    std::vector<int> log;
    auto t = AwaitThen(tweener.MoveX(a, 1.f, 1.0), &log, 1);
    auto seq = tweener.CreateSequence();
    auto step = tweener.MoveY(b, 1.f, 1.0);
    // The step starts after the 0.1 s scale, so the 0.5 s update takes it 0.4 s in. OutQuad gives
    // 1 - 0.6 * 0.6 = 0.64.
    seq.Append(tweener.Scale(b, 2.f, 0.1)).Append(step);
    auto finished = tweener.RotateZ(b, 90.f, 0.1);
    tweener.Update(0.5);
    // From here on the handles refer to tweens whose tweener is gone. Kill must do nothing on them
    // and AsTask must return a task that is already done.
    owned.reset();
    EXPECT_TRUE(t.IsDone());
    EXPECT_THROW(t.Get(), TaskCancelled);
    EXPECT_TRUE(log.empty());
    for (Tween* h : std::initializer_list<Tween*>{&seq, &step, &finished}) {
        EXPECT_FALSE(h->IsActive());
        h->Kill(true);
        EXPECT_TRUE(h->AsTask().IsDone());
    }
    EXPECT_TRUE(finished.IsComplete());
    EXPECT_FALSE(step.IsComplete());
    EXPECT_FLOAT_EQ(b.Position().y, 0.64f);  // OutQuad at 0.4 s of 1 s, left where it was
}

TEST_F(TweenLifecycleTest, AGameStyleTaskWaitsOnDelaysAndTweensOnTheFrameLoop) {
    VirtualClock clock;
    FrameScheduler scheduler(clock);
    FrameScheduler::Scope scope(scheduler);
    // What the coroutine needs comes in as parameters, which are copied into its frame. Captures
    // would stay in the lambda object and be lost if that went first.
    auto merge = [](Tweener* tw, Node* n, std::vector<double>* at, IClock* c) -> Task<void> {
        // At 60 frames a second, 120 ms is 7.2 frames, so the wait ends on frame 8. The 0.12 s
        // tweens likewise take 8 frames each.
        co_await Delay(120);
        co_await tw->Move(*n, {1.8f, 0, 0}, 0.12).SetEase(Ease::InSine).AsTask();
        at->push_back(c->RunTime());
        co_await tw->PunchScale(*n, {0.2f, 0.2f, 0.2f}, 0.12, 1, 0).AsTask();
        at->push_back(c->RunTime());
    };
    std::vector<double> at;
    auto task = merge(&tweener, &a, &at, &clock);
    // The frame limit turns a task that gets stuck into a failed assertion instead of an endless
    // loop.
    while (!task.IsDone() && clock.FrameCount() < 100) {
        // Timers fire before the tweens update, so a tween made by code that a delay resumed plays
        // in that same frame.
        clock.BeginFrame();
        scheduler.RunActions();
        scheduler.FireTimers();
        tweener.Update(clock.FrameTime());
    }
    ASSERT_TRUE(task.IsDone());
    task.Get();
    EXPECT_EQ(a.Position(), Vec3(1.8f, 0, 0));
    EXPECT_EQ(a.Scale(), Vec3(1, 1, 1));
    ASSERT_EQ(at.size(), 2u);
    // The delay resumes on frame 8, before that frame's tween update, so the move plays frames 8 to
    // 15; the punch is made inside an update and plays frames 16 to 23.
    EXPECT_NEAR(at[0], 15.0 / 60, 1e-9);
    EXPECT_NEAR(at[1], 23.0 / 60, 1e-9);
}
