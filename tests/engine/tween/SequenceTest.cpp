/*
 * Checks how a sequence places tweens, waits and callbacks on one timeline and how Tweener::Update
 * walks along it. Each test builds its steps through the fixture's tweener, moves time on by
 * chosen amounts and compares positions, callback logs or handle states with values worked out
 * from that timeline. Steps have to be added before the sequence first plays, and once added they
 * are driven by the sequence rather than on their own. Nodes start at the origin, so under linear
 * easing a position shows directly how much of a step has run.
 */
#include "engine/tween/Tweener.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace pm;

namespace {

class SequenceTest : public ::testing::Test {
protected:
    // The references below point to children held by root, so root comes first. The tweener comes
    // last and is therefore destroyed before the nodes its tweens act on.
    Node root{"Root"};
    Node& a = root.AddChild("A");
    Node& b = root.AddChild("B");
    Node& c = root.AddChild("C");
    Node& d = root.AddChild("D");
    Tweener tweener;

    // Linear easing keeps expected values simple: a quarter of the time gives a quarter of the
    // way. The handle is returned so that a test can still chain a delay or loops before adding
    // the step.
    Tween X(Node& n, float to, double duration) { return tweener.MoveX(n, to, duration).SetEase(Ease::Linear); }
};

}  // namespace

TEST_F(SequenceTest, AppendRunsAfterJoinRunsWithTheLastAppendedInsertAtItsTime) {
    auto s = tweener.CreateSequence();
    // a fills 0 to 1 s and b 1 to 2 s. Join gives c the start of b, so it runs 1 to 1.5 s, and
    // Insert puts d at 0.25 to 0.75 s without moving the end, which leaves 2 s in total.
    s.Append(X(a, 10, 1.0)).Append(X(b, 10, 1.0)).Join(X(c, 10, 0.5)).Insert(0.25, X(d, 10, 0.5));
    EXPECT_DOUBLE_EQ(s.Duration(), 2.0);
    // At 1.25 s, for example, b is a quarter through (2.5), c has run 0.25 of its 0.5 s (5), and a
    // and d have ended and hold 10.
    struct Expect {
        double at;
        float a, b, c, d;
    } table[] = {
        {0.5, 5, 0, 0, 5},
        {1.25, 10, 2.5, 5, 10},
        {1.75, 10, 7.5, 10, 10},
        {2.0, 10, 10, 10, 10},
    };
    double now = 0;
    for (const auto& e : table) {
        // Update takes the time since the last frame, not the time on the timeline, hence the
        // difference.
        tweener.Update(e.at - now);
        now = e.at;
        SCOPED_TRACE(e.at);
        EXPECT_FLOAT_EQ(a.Position().x, e.a);
        EXPECT_FLOAT_EQ(b.Position().x, e.b);
        EXPECT_FLOAT_EQ(c.Position().x, e.c);
        EXPECT_FLOAT_EQ(d.Position().x, e.d);
    }
    EXPECT_TRUE(s.IsComplete());
}

TEST_F(SequenceTest, UnusedTimePassesOnSoTheChainLandsExactlyAfterOddFrames) {
    auto s = tweener.CreateSequence();
    int firstDone = 0;
    s.Append(tweener.Move(a, {1, 0, 0}, 0.5).SetEase(Ease::Linear).OnComplete([&] { ++firstDone; }))
        .Append(tweener.Move(a, {1, 1, 0}, 0.5).SetEase(Ease::Linear));
    tweener.Update(0.3);
    EXPECT_EQ(firstDone, 0);
    tweener.Update(0.45);  // 0.75 s: the first move ended at 0.5, the second is halfway
    EXPECT_EQ(firstDone, 1);
    EXPECT_FLOAT_EQ(a.Position().x, 1.f);
    EXPECT_NEAR(a.Position().y, 0.5f, 1e-6f);
    // The three frames add up to the whole 1 s, so this call has to write the exact end value and
    // also end the sequence.
    tweener.Update(0.25);
    EXPECT_EQ(a.Position(), Vec3(1, 1, 0));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, AStepPassedOverByALongFrameLandsBeforeTheNextStartsFromIt) {
    auto s = tweener.CreateSequence();
    s.Append(tweener.Move(a, {2, 0, 0}, 0.2).SetEase(Ease::OutBounce))
        .Append(tweener.Move(a, {2, 4, 0}, 0.5).SetEase(Ease::Linear));
    // The frame covers the whole 0.2 s step and 0.25 s of the 0.5 s one, so y is half of 4. Had
    // the first step been skipped, the second would have started from x = 0 and x would read 1
    // here.
    tweener.Update(0.45);
    EXPECT_FLOAT_EQ(a.Position().x, 2.f);
    EXPECT_FLOAT_EQ(a.Position().y, 2.f);
}

TEST_F(SequenceTest, CallbacksAndIntervalsFireInOrderAtTheirTimesEvenInOneFrame) {
    std::vector<std::string> log;
    auto make = [&] {
        auto s = tweener.CreateSequence();
        // The callbacks fall at 0, 0.1 and 0.3 s. The one inserted at 0.05 s is added last but
        // still has to fire second, because order goes by time and not by the order of the calls.
        s.AppendCallback([&] { log.push_back("start"); })
            .Append(X(a, 1, 0.1))
            .AppendCallback([&] { log.push_back("moved"); })
            .AppendInterval(0.2)
            .AppendCallback([&] { log.push_back("waited"); })
            .InsertCallback(0.05, [&] { log.push_back("midway"); });
        s.OnComplete([&] { log.push_back("complete"); });
        return s;
    };
    auto s = make();
    EXPECT_DOUBLE_EQ(s.Duration(), 0.3);
    // A frame of no length still starts the sequence, so whatever stands at time 0 fires.
    tweener.Update(0.0);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    tweener.Update(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "midway", "moved"}));
    // This reaches 0.29 s, just inside the interval. The next 0.01 s ends it and fires the last
    // step's callback before the sequence's own completion.
    tweener.Update(0.19);
    EXPECT_EQ(log.size(), 3u);
    tweener.Update(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "midway", "moved", "waited", "complete"}));

    log.clear();
    // The returned handle is dropped on purpose: the tweener keeps the sequence running without
    // it.
    make();
    tweener.Update(10);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "midway", "moved", "waited", "complete"}));
}

TEST_F(SequenceTest, AStepsDelayMovesItsPlaceAndItsLoopsRepeatInside) {
    auto s = tweener.CreateSequence();
    // The delay holds a until 0.5 s and it runs to 1.5 s. Both b, with two cycles of 0.5 s, and c,
    // with one of 1 s, then start at 1.5 s, so the end is at 2.5 s.
    s.Append(X(a, 10, 1.0).SetDelay(0.5)).Append(X(b, 1, 0.5).SetLoops(2)).Join(X(c, 1, 1.0).SetLoops(-1));
    EXPECT_DOUBLE_EQ(s.Duration(), 2.5);  // endless loops count once inside a sequence
    tweener.Update(0.5);
    EXPECT_EQ(a.Position().x, 0.f);
    tweener.Update(1.75);  // 2.25 s: b halfway through its second cycle
    EXPECT_FLOAT_EQ(a.Position().x, 10.f);
    EXPECT_FLOAT_EQ(b.Position().x, 0.5f);
    EXPECT_FLOAT_EQ(c.Position().x, 0.75f);
    tweener.Update(0.25);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(b.Position().x, 1.f);
    EXPECT_EQ(c.Position().x, 1.f);
}

TEST_F(SequenceTest, ASequenceNestsInAnotherAndEasesItsOwnTimeline) {
    auto inner = tweener.CreateSequence();
    inner.Append(X(a, 1, 0.5)).Append(X(b, 1, 0.5));
    auto outer = tweener.CreateSequence();
    // On the outer timeline c runs 0 to 0.5 s, a 0.5 to 1 s and b 1 to 1.5 s. Only the outer
    // sequence counts as active, since the inner one is now a step of it.
    outer.Append(X(c, 1, 0.5)).Append(inner);
    EXPECT_EQ(tweener.ActiveCount(), 1u);
    tweener.Update(1.25);
    EXPECT_FLOAT_EQ(a.Position().x, 1.f);
    EXPECT_FLOAT_EQ(b.Position().x, 0.5f);
    EXPECT_TRUE(inner.IsActive());  // reports on the outer sequence it belongs to

    auto eased = tweener.CreateSequence();
    // An ease on a sequence bends its time before the steps see it: half of 1 s becomes 0.25 under
    // InQuad, and the linear step then shows 0.25.
    eased.Append(X(d, 1, 1.0)).SetEase(Ease::InQuad);
    tweener.Update(0.5);
    EXPECT_FLOAT_EQ(d.Position().x, 0.25f);
}

TEST_F(SequenceTest, OnlyAFreshTweenJoinsAndOnlyBeforeTheSequencePlays) {
    auto s = tweener.CreateSequence();
    auto step = X(a, 1, 1.0);
    s.Append(step);
    EXPECT_THROW(s.Append(step), std::logic_error);               // already inside
    EXPECT_THROW(step.SetLoops(3), std::logic_error);             // belongs to the sequence now
    EXPECT_THROW(s.Append(s), std::logic_error);                  // itself
    auto running = X(b, 1, 1.0);
    // This frame starts both s and running, which closes s to new steps and makes running unfit to
    // be one. The sequence made afterwards is still fresh, so its refusal below comes from the
    // tween alone.
    tweener.Update(0.1);
    EXPECT_THROW(s.Append(X(c, 1, 1.0)), std::logic_error);      // the sequence plays
    auto other = tweener.CreateSequence();
    EXPECT_THROW(other.Append(running), std::logic_error);       // the tween plays
    EXPECT_THROW(Sequence().Append(X(c, 1, 1.0)), std::logic_error);
    auto inner = tweener.CreateSequence();
    other.Append(inner);
    EXPECT_THROW(inner.AppendInterval(1), std::logic_error);  // placed already, by its length
}

TEST_F(SequenceTest, RestartLoopsRewindEveryStepIncrementalOnesGoOnFromTheEnd) {
    auto restart = tweener.CreateSequence();
    // One cycle lasts 1 s, so 1.25 s is 0.25 s into the second: x is halfway through the first
    // move again and y is back at 0.
    restart.Append(tweener.Move(a, {1, 0, 0}, 0.5).SetEase(Ease::Linear))
        .Append(tweener.Move(a, {1, 1, 0}, 0.5).SetEase(Ease::Linear))
        .SetLoops(2);
    auto undo = tweener.CreateSequence();  // restarting undoes the steps' own increments
    // The step adds 1 in each of its two 0.5 s cycles and reaches 2 after 1 s. The sequence's
    // restart takes it back to 0, so d shows 0.5 at 1.25 s and ends at 2, not 4.
    undo.Append(tweener.MoveX(d, 1.f, 0.5).SetRelative().SetEase(Ease::Linear).SetLoops(2, LoopType::Incremental))
        .SetLoops(2);
    auto waitFirst = tweener.CreateSequence();
    waitFirst.AppendInterval(0.5)
        .Append(tweener.Move(c, {1, 0, 0}, 0.25))
        .Append(tweener.Move(c, {1, 1, 0}, 0.25))
        .SetLoops(2);
    auto incremental = tweener.CreateSequence();
    // Each cycle adds (1, 1) to where the last one ended. At 1.25 s that is (1, 1) plus half of
    // the x move, and three cycles end at (3, 3).
    incremental.Append(tweener.Move(b, {1, 0, 0}, 0.5).SetRelative().SetEase(Ease::Linear))
        .Append(tweener.Move(b, {0, 1, 0}, 0.5).SetRelative().SetEase(Ease::Linear))
        .SetLoops(3, LoopType::Incremental);
    tweener.Update(1.25);
    EXPECT_FLOAT_EQ(a.Position().x, 0.5f);
    EXPECT_FLOAT_EQ(a.Position().y, 0.f);
    EXPECT_FLOAT_EQ(b.Position().x, 1.5f);
    EXPECT_FLOAT_EQ(b.Position().y, 1.f);
    EXPECT_EQ(c.Position(), Vec3(0, 0, 0));  // rewound to where the sequence began, in its interval
    EXPECT_FLOAT_EQ(d.Position().x, 0.5f);
    tweener.Update(10);
    EXPECT_EQ(a.Position(), Vec3(1, 1, 0));
    EXPECT_EQ(b.Position(), Vec3(3, 3, 0));
    EXPECT_EQ(d.Position().x, 2.f);
}
