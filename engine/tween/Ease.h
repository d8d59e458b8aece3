#pragma once
// The standard easing curves (Robert Penner's set), evaluated through tweeny.
#include <cstdint>

namespace pm {

enum class Ease : uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};

// Eased progress for t in [0, 1]; t <= 0 gives exactly 0 and t >= 1 exactly 1 for every curve, so a
// tween always starts and lands on its values (tweeny's expo curves alone stop about 0.001 short).
// In between, back and elastic curves leave [0, 1] on purpose.
float EasedValue(Ease ease, float t);

}  // namespace pm
