/*
 * Checks the easing function in two ways: every listed curve at and beyond its ends, then chosen
 * curves at one inner point against values worked out by hand. The ends are compared exactly, the
 * inner points within a small tolerance.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pm;

namespace {

// Linear plus ten families in In, Out and InOut form, 31 in all. The list is kept by hand: a curve
// missing here is not checked at its ends.
constexpr Ease kAll[] = {
    Ease::Linear,     Ease::InSine,    Ease::OutSine,      Ease::InOutSine,  Ease::InQuad,    Ease::OutQuad,
    Ease::InOutQuad,  Ease::InCubic,   Ease::OutCubic,     Ease::InOutCubic, Ease::InQuart,   Ease::OutQuart,
    Ease::InOutQuart, Ease::InQuint,   Ease::OutQuint,     Ease::InOutQuint, Ease::InExpo,    Ease::OutExpo,
    Ease::InOutExpo,  Ease::InCirc,    Ease::OutCirc,      Ease::InOutCirc,  Ease::InElastic, Ease::OutElastic,
    Ease::InOutElastic, Ease::InBack,  Ease::OutBack,      Ease::InOutBack,  Ease::InBounce,  Ease::OutBounce,
    Ease::InOutBounce,
};

}  // namespace

TEST(Ease, EveryCurveStartsAtExactlyZeroAndEndsAtExactlyOne) {
    for (Ease e : kAll) {
        SCOPED_TRACE(static_cast<int>(e));
        // Exact on purpose: the usual InExpo formula, 2^(10(t - 1)), gives about 0.001 at 0, so
        // the ends need handling of their own.
        EXPECT_EQ(EasedValue(e, 0.f), 0.f);
        EXPECT_EQ(EasedValue(e, 1.f), 1.f);
        // Outside the range the ends hold, so overshooting progress never runs past a value.
        EXPECT_EQ(EasedValue(e, -0.5f), 0.f);
        EXPECT_EQ(EasedValue(e, 1.5f), 1.f);
    }
}

TEST(Ease, CurvesFollowTheirStandardFormulas) {
    // The circular curves at 0.5 use sqrt(1 - 0.5 * 0.5).
    const float s = std::sqrt(0.75f);
    struct Case {
        Ease ease;
        float t;
        float expected;
    } cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 1.f - std::cos(0.785398f)},
        {Ease::OutSine, 0.5f, std::sin(0.785398f)},
        {Ease::InOutSine, 0.25f, 0.146447f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InCirc, 0.5f, 1.f - s},
        {Ease::OutCirc, 0.5f, s},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        // The tolerance covers rounded constants such as 0.785398, a quarter of pi.
        EXPECT_NEAR(EasedValue(c.ease, c.t), c.expected, 1e-5f);
    }
}
