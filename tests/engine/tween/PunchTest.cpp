/*
 * Checks punch tweens, which swing a node's position, scale or rotation away from its value and
 * back. Small helpers pick the property by kind, so one table can run all three through the same
 * steps. Time moves only through Tweener::Update, which lets the tests stop at exact points of a
 * swing.
 */
#include "engine/tween/Tweener.h"

#include <gtest/gtest.h>

using namespace pm;

namespace {

enum class Kind { Position, Scale, Rotation };

// Returns a reference into the node, so the result shows later changes and must not outlive the
// node.
const Vec3& Property(const Node& n, Kind k) {
    switch (k) {
        case Kind::Position: return n.Position();
        case Kind::Scale: return n.Scale();
        case Kind::Rotation: return n.Rotation();
    }
    return n.Position();
}

void SetProperty(Node& n, Kind k, Vec3 v) {
    switch (k) {
        case Kind::Position: n.SetPosition(v); return;
        case Kind::Scale: n.SetScale(v); return;
        case Kind::Rotation: n.SetRotation(v); return;
    }
}

Tween Punch(Tweener& tw, Node& n, Kind k, Vec3 punch, double d, int vibrato, float elasticity) {
    switch (k) {
        case Kind::Position: return tw.PunchPosition(n, punch, d, vibrato, elasticity);
        case Kind::Scale: return tw.PunchScale(n, punch, d, vibrato, elasticity);
        case Kind::Rotation: return tw.PunchRotation(n, punch, d, vibrato, elasticity);
    }
    // Reached only for a value outside the enumeration; the switch covers every named kind.
    return {};
}

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

}  // namespace

TEST(Punch, EveryPunchEndsExactlyWhereItBegan) {
    struct Case {
        Kind kind;
        Vec3 start;
        Vec3 punch;
        double duration;
        int vibrato;
        float elasticity;
        Ease ease;
    } cases[] = {
        {Kind::Scale, {1, 1, 1}, {0.2f, 0.2f, 0.2f}, 0.12, 1, 0, Ease::OutQuad},     // a new tile
        {Kind::Scale, {1.1f, 0.9f, 1}, {0, -0.16f, 0}, 0.12, 1, 0, Ease::OutQuad},  // a shuffle squash
        {Kind::Rotation, {0, 0, 17}, {0, 90, 0}, 0.33, 1, 0, Ease::OutQuad},        // a double
        {Kind::Position, {3.3f, -7.1f, 0}, {0.7f, 0.3f, 0}, 0.9, 10, 1, Ease::OutQuad},
        {Kind::Scale, {0.37f, 0.37f, 1}, {0.1f, 0.1f, 0.1f}, 0.222, 1, 0.5f, Ease::OutBack},
        {Kind::Position, {0.1f, 0.2f, 0.3f}, {1, 2, 3}, 2.0, 25, 0.3f, Ease::Linear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Tweener tw;
        Node n;
        SetProperty(n, c.kind, c.start);
        int completed = 0;
        Punch(tw, n, c.kind, c.punch, c.duration, c.vibrato, c.elasticity).SetEase(c.ease).OnComplete([&] {
            ++completed;
        });
        bool moved = false;
        // Steps of 13 ms do not divide the durations evenly: 0.12 s takes nine of them and a last
        // one of 3 ms. The small limit ignores what rounding leaves over.
        for (double left = c.duration; left > 1e-12; left -= 0.013) {
            tw.Update(std::min(0.013, left));
            // Without this a punch that did nothing would pass the comparison with the start.
            moved = moved || !(Property(n, c.kind) == c.start);
        }
        EXPECT_TRUE(moved);
        EXPECT_EQ(Property(n, c.kind), c.start);
        EXPECT_EQ(completed, 1);
    }
}

TEST(Punch, OneVibrationSpringsOutInTheFirstThirdAndBackInTheRest) {
    Tweener tw;
    Node n;
    tw.PunchScale(n, {0.2f, 0.2f, 0.2f}, 0.12, 1, 0);
    tw.Update(0.04);
    ExpectNear(n.Scale(), {1.2f, 1.2f, 1.2f});
    tw.Update(0.04);  // halfway back, eased OutQuad: 0.75 of the way
    // A quarter of the 0.2 punch is left: 1 + 0.2 * 0.25 = 1.05.
    ExpectNear(n.Scale(), {1.05f, 1.05f, 1.05f});
}

TEST(Punch, SwingsAlternateAndDecayWithElasticityScalingTheBackwardOnes) {
    // Ten swings over 1 s; swing i ends at (1 + 2 + ... + (i + 1)) / 55 of the duration.
    Tweener tw;
    Node n;
    n.SetPosition({2, 3, 0});
    tw.PunchPosition(n, {0, 1, 0}, 1.0, 10, 0.5f);
    tw.Update(1.0 / 55);
    ExpectNear(n.Position(), {2, 4, 0});  // the full punch
    // The second swing lasts twice as long as the first, hence 2/55, and the third 3/55.
    tw.Update(2.0 / 55);
    ExpectNear(n.Position(), {2, 3 - 0.45f, 0});  // back, 0.9 strength times elasticity 0.5
    tw.Update(3.0 / 55);
    // Elasticity is not applied to outward swings: 3 + 0.8 = 3.8.
    ExpectNear(n.Position(), {2, 3.8f, 0});  // out again at 0.8 strength
    // Runs far past the end, since 6/55 s have already gone by; the node must still stop exactly
    // at its start.
    tw.Update(1.0);
    EXPECT_EQ(n.Position(), Vec3(2, 3, 0));
}

TEST(Punch, EndlessPunchKilledWithCompletionRestsAtItsStart) {
    // The idle hint: a scale pulse repeating until the board is touched.
    Tweener tw;
    Node n;
    auto hint = tw.PunchScale(n, {0.1f, 0.1f, 0.1f}, 0.5, 1, 0).SetLoops(-1);
    // 100 frames are about 1.667 s: three full loops of 0.5 s and a third of the fourth, where the
    // pulse is near its peak.
    for (int i = 0; i < 100; ++i) tw.Update(1.0 / 60);
    EXPECT_TRUE(hint.IsActive());
    EXPECT_NE(n.Scale(), Vec3(1, 1, 1));
    // An endless tween has no last loop to finish, so completing it has to mean going back to the
    // start value.
    hint.Kill(true);
    EXPECT_EQ(n.Scale(), Vec3(1, 1, 1));
    EXPECT_FALSE(hint.IsActive());
}
