/*
 * Feeds a Pointer press, move and release events and checks the flags and position that the next
 * BeginFrame reports.
 */
#include "engine/platform/Pointer.h"

#include <gtest/gtest.h>

using namespace pm;

namespace {
struct Expect {
    bool down, held, up;
};
void Check(const PointerState& s, Expect e, const char* when) {
    EXPECT_EQ(s.down, e.down) << when;
    EXPECT_EQ(s.held, e.held) << when;
    EXPECT_EQ(s.up, e.up) << when;
}
}  // namespace

TEST(Pointer, EachFrameReportsDownHeldAndUpOfTheEventsSinceTheLast) {
    Pointer p;
    Check(p.BeginFrame(), {false, false, false}, "idle");
    p.Press({10, 20});
    Check(p.BeginFrame(), {true, true, false}, "pressed");
    p.Move({30, 40});
    // Down lasts for one frame, while held stays true in later frames until the release.
    const PointerState& held = p.BeginFrame();
    Check(held, {false, true, false}, "held");
    EXPECT_EQ(held.position, (Vec2{30, 40}));
    p.Release({35, 45});
    const PointerState& up = p.BeginFrame();
    Check(up, {false, false, true}, "released");
    EXPECT_EQ(up.position, (Vec2{35, 45}));
    Check(p.BeginFrame(), {false, false, false}, "after");
}

TEST(Pointer, APressAndReleaseWithinOneFrameStillReportsAllThree) {
    Pointer p;
    p.Press({5, 5});
    // The button is already up when the frame begins, yet held must still be true, so code that
    // looks only at held sees the tap.
    p.Release({6, 6});
    Check(p.BeginFrame(), {true, true, true}, "tap");
    Check(p.BeginFrame(), {false, false, false}, "next frame");
}
