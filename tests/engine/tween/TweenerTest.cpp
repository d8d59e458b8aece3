/*
 * Checks single tweens from creation to end: when the start value is read, how easing and delay
 * shape the way, and that the end value is hit exactly. A tween made by the tweener does nothing
 * until Update, which reads the start from the node, applies the eased value and fires the
 * callbacks. The tests therefore change nodes between making and updating, and feed in frames that
 * are too long, too short or zero. Exact comparisons are used at the end of a tween and tolerant
 * ones on the way or where coordinates are converted.
 */
#include "engine/tween/Tweener.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pm;

namespace {

class TweenerTest : public ::testing::Test {
protected:
    Node root{"Root"};
    Node& node = root.AddChild("Tile");
    Tweener tweener;

    // Plays `seconds` in frames of `frame` seconds (the last one shorter when it does not divide).
    void Play(double seconds, double frame) {
        // The small bound absorbs what rounding leaves after the subtractions, which would
        // otherwise cause one more tiny frame. Playing 0.37 s in frames of 0.1 s gives three full
        // ones and one of about 0.07 s.
        while (seconds > 1e-12) {
            double dt = std::min(frame, seconds);
            tweener.Update(dt);
            seconds -= dt;
        }
    }
};

}  // namespace

TEST_F(TweenerTest, StartValueIsCapturedOnTheFirstUpdateNotWhenMade) {
    auto t = tweener.Move(node, {10, 0, 0}, 1.0).SetEase(Ease::Linear);
    node.SetPosition({2, 0, 0});  // moved after the tween was made, before it started
    // The start is read here as x = 2, so halfway to 10 is 6. Had it been read when the tween was
    // made, this would be 5.
    tweener.Update(0.5);
    EXPECT_FLOAT_EQ(node.Position().x, 6.f);
    tweener.Update(0.5);
    EXPECT_EQ(node.Position(), Vec3(10, 0, 0));
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(t.IsComplete());
}

TEST_F(TweenerTest, DefaultEaseIsOutQuadAndRelativeGoesByTheGivenChange) {
    node.SetScale({2, 2, 2});
    tweener.Scale(node, 4.f, 1.0);
    // The change is added to the start found on the first update: (5, 5) plus (1, -1) ends at (6,
    // 4), although the node stood elsewhere when the tween was made.
    tweener.Move(node, {1, -1, 0}, 1.0).SetRelative().SetEase(Ease::Linear);
    node.SetPosition({5, 5, 0});
    tweener.Update(0.5);
    // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, so the way from 2 to 4 stands at 3.5.
    EXPECT_FLOAT_EQ(node.Scale().x, 2.f + 2.f * 0.75f);
    EXPECT_FLOAT_EQ(node.Scale().z, 2.f + 2.f * 0.75f);
    EXPECT_FLOAT_EQ(node.Position().x, 5.5f);
    EXPECT_FLOAT_EQ(node.Position().y, 4.5f);
    tweener.Update(0.5);
    EXPECT_EQ(node.Position(), Vec3(6, 4, 0));
}

TEST_F(TweenerTest, EachPropertyLandsExactlyOnItsEnd) {
    // The fades and the fill need their component to be there before the tween is made, so these
    // are added first, with values different from the targets.
    node.AddSprite().SetColor({1, 1, 1, 1});
    node.AddCanvasGroup().SetAlpha(0);
    node.AddFilledImage().SetFillAmount(0);
    Node& label = root.AddChild("Label");
    label.AddText().SetColor({0, 0, 0, 1});
    node.SetPosition({3, 0, 0});
    // OutBack and OutElastic among these overshoot before settling, so equality at the end holds
    // only if the final value is written as given. Moving y alone must also leave the x of 3 in
    // place.
    tweener.MoveY(node, 0.3f, 0.37).SetEase(Ease::OutBounce);
    tweener.RotateZ(node, -1070.f, 0.37).SetEase(Ease::OutQuint);
    tweener.Rotate(label, {0, 90, 0}, 0.37).SetEase(Ease::InOutSine);
    tweener.FadeGroup(node, 1.f, 0.37).SetEase(Ease::OutBack);
    tweener.FadeGraphic(node, 0.1f, 0.37).SetEase(Ease::InCirc);
    tweener.Fill(node, 0.7f, 0.37).SetEase(Ease::OutElastic);
    tweener.Color(label, {0.2f, 0.4f, 0.6f, 0.8f}, 0.37);
    Play(0.37, 0.1);
    EXPECT_EQ(node.Position(), Vec3(3, 0.3f, 0));
    EXPECT_EQ(node.Rotation().z, -1070.f);  // the whole sweep, not the short way round
    EXPECT_EQ(label.Rotation(), Vec3(0, 90, 0));
    EXPECT_EQ(node.GetCanvasGroup()->Alpha(), 1.f);
    EXPECT_EQ(node.GetSprite()->Color(), (Rgba{1, 1, 1, 0.1f}));
    EXPECT_EQ(node.GetFilledImage()->FillAmount(), 0.7f);
    EXPECT_EQ(label.GetText()->Color(), (Rgba{0.2f, 0.4f, 0.6f, 0.8f}));
    EXPECT_EQ(tweener.ActiveCount(), 0u);
}

TEST_F(TweenerTest, WorldMoveLandsOnTheWorldPointUnderAScaledParent) {
    root.SetPosition({100, 50, 0});
    root.SetScale({2, 2, 1});
    // The parent sits at (100, 50) with scale 2, so the world point (120, 70) is (10, 10) in the
    // node's own coordinates.
    tweener.MoveWorld(node, {120, 70}, 0.3);
    Play(0.3, 1.0 / 60);
    EXPECT_NEAR(node.WorldPosition().x, 120.f, 1e-4f);
    EXPECT_NEAR(node.WorldPosition().y, 70.f, 1e-4f);
    EXPECT_NEAR(node.Position().x, 10.f, 1e-4f);
}

TEST_F(TweenerTest, FadeAndFillWithoutTheirComponentThrow) {
    // The component is looked for when the tween is made, not when it starts. A refused call must
    // leave no tween behind, which the count at the end confirms.
    EXPECT_THROW(tweener.FadeGroup(node, 0, 1), std::logic_error);
    EXPECT_THROW(tweener.FadeGraphic(node, 0, 1), std::logic_error);
    EXPECT_THROW(tweener.Color(node, {}, 1), std::logic_error);
    EXPECT_THROW(tweener.Fill(node, 1, 1), std::logic_error);
    EXPECT_EQ(tweener.ActiveCount(), 0u);
}

TEST_F(TweenerTest, GenericTweenCountsANumberUp) {
    float shown = 0;
    // The tween keeps both functions and calls them during updates, so the captured number has to
    // outlive it. After 0.5 of 2 s it shows a quarter of 250.
    tweener.To([&] { return shown; }, [&](float v) { shown = v; }, 250.f, 2.0).SetEase(Ease::Linear);
    tweener.Update(0.5);
    EXPECT_FLOAT_EQ(shown, 62.5f);
    tweener.Update(2.0);
    EXPECT_EQ(shown, 250.f);
}

TEST_F(TweenerTest, FramesThatAddUpToTheDurationFinishTheTweenOnTheLastOfThem) {
    // Summed in floating point these come out a hair short of (or past) 1 s.
    for (int frames : {10, 30, 60, 49}) {
        SCOPED_TRACE(frames);
        Tweener tw;
        Node n;
        int completed = 0;
        tw.MoveX(n, 9.f, 1.0).OnComplete([&] { ++completed; });
        // One frame short of the end the tween must still be running. Any tolerance for rounding
        // has to stay well below a frame, or it would finish here.
        for (int i = 0; i < frames - 1; ++i) tw.Update(1.0 / frames);
        EXPECT_EQ(completed, 0);
        EXPECT_LT(n.Position().x, 9.f);
        tw.Update(1.0 / frames);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(n.Position().x, 9.f);
    }
}

TEST_F(TweenerTest, ALongFrameStillLandsTheFinalValueAndCompletesOnce) {
    int completed = 0;
    int updates = 0;
    tweener.Move(node, {1.8f, 3.6f, 0}, 0.444)
        .SetEase(Ease::OutBounce)
        .OnUpdate([&] { ++updates; })
        .OnComplete([&] { ++completed; });
    tweener.Update(5.0);
    EXPECT_EQ(node.Position(), Vec3(1.8f, 3.6f, 0));
    EXPECT_EQ(completed, 1);
    // However much time a frame covers, it counts as one update. The surplus beyond 0.444 s is
    // dropped.
    EXPECT_EQ(updates, 1);
    tweener.Update(1.0);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenerTest, DelayHoldsTheStartAndPassesLeftOverTimeOn) {
    auto t = tweener.MoveX(node, 10.f, 1.0).SetEase(Ease::Linear).SetDelay(0.5);
    tweener.Update(0.3);
    EXPECT_EQ(node.Position().x, 0.f);
    EXPECT_TRUE(t.IsActive());
    node.SetPosition({4, node.Position().y, node.Position().z});  // still in the delay: the tween starts from here
    // The two frames make 0.75 s, of which 0.5 s is delay. A quarter of the way from 4 to 10 is
    // 5.5.
    tweener.Update(0.45);  // 0.25 s into the run
    EXPECT_FLOAT_EQ(node.Position().x, 5.5f);
    EXPECT_THROW(t.SetDelay(1), std::logic_error);
}

TEST_F(TweenerTest, ZeroDurationSetsTheValueOnTheFirstUpdate) {
    int completed = 0;
    tweener.Scale(node, 0.f, 0).OnComplete([&] { ++completed; });
    // Frame and duration are both zero, so elapsed time over duration has no value here. The tween
    // still has to set its end and complete.
    tweener.Update(0);
    EXPECT_EQ(node.Scale(), Vec3(0, 0, 0));
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenerTest, ATweenMadeDuringAnUpdateStartsOnTheNextOne) {
    Tween second;
    // The callback adds a tween while the tweener is in the middle of its update. The new one must
    // wait, so y is still 0 after this frame and halfway to 2 after the next 0.05 s.
    tweener.MoveX(node, 1.f, 0.1).OnComplete([&] { second = tweener.MoveY(node, 2.f, 0.1).SetEase(Ease::Linear); });
    tweener.Update(0.1);
    EXPECT_EQ(node.Position(), Vec3(1, 0, 0));
    EXPECT_TRUE(second.IsActive());
    tweener.Update(0.05);
    EXPECT_FLOAT_EQ(node.Position().y, 1.f);
}

TEST_F(TweenerTest, AFailingCallbackIsLoggedAndTheTweenStillEnds) {
    Log::Capture log;
    auto t = tweener.MoveX(node, 1.f, 0.1).OnComplete([] { throw std::runtime_error("boom"); });
    tweener.MoveY(node, 1.f, 0.1);
    // The exception is caught inside Update: it does not reach this test, and the other tween of
    // the same frame still lands.
    tweener.Update(0.1);
    EXPECT_TRUE(log.ContainsError("boom"));
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(node.Position(), Vec3(1, 1, 0));
}

TEST_F(TweenerTest, PauseHoldsTheTweenUntilPlay) {
    auto t = tweener.MoveX(node, 10.f, 1.0).SetEase(Ease::Linear);
    tweener.Update(0.25);
    t.Pause();
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    tweener.Update(0.5);
    EXPECT_FLOAT_EQ(node.Position().x, 2.5f);
    t.Play();
    EXPECT_TRUE(t.IsPlaying());
    // Time spent paused is not made up. Only the two quarters count, which gives half of 10.
    tweener.Update(0.25);
    EXPECT_FLOAT_EQ(node.Position().x, 5.f);
}
