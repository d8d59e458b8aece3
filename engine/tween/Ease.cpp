/*
 * Turns linear progress into eased progress by running the tweeny curve that matches the enum
 * value. Both ends are answered before the switch, so the curves only shape what lies between. A
 * value that matches no case falls through to plain linear progress.
 */
#include "engine/tween/Ease.h"

#include <cstdint>
#include <tweeny/tweeny.h>

namespace pm {

float EasedValue(Ease ease, float t) {
    // Progress outside the range is clamped here too, so -0.2 gives 0 and 1.3 gives 1.
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    using E = tweeny::easing;
    // There is no default label, so compilers can warn when a new Ease value lacks a case.
    switch (ease) {
        case Ease::Linear: return E::linear.run(t, 0.f, 1.f);
        case Ease::InSine: return E::sinusoidalIn.run(t, 0.f, 1.f);
        case Ease::OutSine: return E::sinusoidalOut.run(t, 0.f, 1.f);
        case Ease::InOutSine: return E::sinusoidalInOut.run(t, 0.f, 1.f);
        // Running from 0 to 1 makes the result the eased fraction itself: at t = 0.5 InQuad gives
        // 0.25 and OutQuad 0.75.
        case Ease::InQuad: return E::quadraticIn.run(t, 0.f, 1.f);
        case Ease::OutQuad: return E::quadraticOut.run(t, 0.f, 1.f);
        case Ease::InOutQuad: return E::quadraticInOut.run(t, 0.f, 1.f);
        case Ease::InCubic: return E::cubicIn.run(t, 0.f, 1.f);
        case Ease::OutCubic: return E::cubicOut.run(t, 0.f, 1.f);
        case Ease::InOutCubic: return E::cubicInOut.run(t, 0.f, 1.f);
        case Ease::InQuart: return E::quarticIn.run(t, 0.f, 1.f);
        case Ease::OutQuart: return E::quarticOut.run(t, 0.f, 1.f);
        case Ease::InOutQuart: return E::quarticInOut.run(t, 0.f, 1.f);
        case Ease::InQuint: return E::quinticIn.run(t, 0.f, 1.f);
        case Ease::OutQuint: return E::quinticOut.run(t, 0.f, 1.f);
        case Ease::InOutQuint: return E::quinticInOut.run(t, 0.f, 1.f);
        case Ease::InExpo: return E::exponentialIn.run(t, 0.f, 1.f);
        case Ease::OutExpo: return E::exponentialOut.run(t, 0.f, 1.f);
        case Ease::InOutExpo: return E::exponentialInOut.run(t, 0.f, 1.f);
        case Ease::InCirc: return E::circularIn.run(t, 0.f, 1.f);
        case Ease::OutCirc: return E::circularOut.run(t, 0.f, 1.f);
        case Ease::InOutCirc: return E::circularInOut.run(t, 0.f, 1.f);
        case Ease::InElastic: return E::elasticIn.run(t, 0.f, 1.f);
        case Ease::OutElastic: return E::elasticOut.run(t, 0.f, 1.f);
        case Ease::InOutElastic: return E::elasticInOut.run(t, 0.f, 1.f);
        // Dips below 0 before it rises, about -0.088 at t = 0.5, so callers must accept values
        // outside the range.
        case Ease::InBack: return E::backIn.run(t, 0.f, 1.f);
        case Ease::OutBack: return E::backOut.run(t, 0.f, 1.f);
        case Ease::InOutBack: return E::backInOut.run(t, 0.f, 1.f);
        case Ease::InBounce: return E::bounceIn.run(t, 0.f, 1.f);
        case Ease::OutBounce: return E::bounceOut.run(t, 0.f, 1.f);
        case Ease::InOutBounce: return E::bounceInOut.run(t, 0.f, 1.f);
    }
    return t;
}

}  // namespace pm
