/*
 * Compares the screen's height-to-width ratio with the reference and derives the shape, row count
 * and top offset from it. Classify is a pure calculation; Measure stores its result in one
 * function-local static, which the getters read.
 */
#include "game/board/AdapScreenHelper.h"

#include <algorithm>

#include "game/shell/GameConst.h"

namespace pm {
namespace {

struct Measured {
    ScreenFit fit;
    bool done = false;
};

Measured& State() {
    static Measured state;
    return state;
}

}  // namespace

ScreenFit AdapScreenHelper::Classify(int width, int height) {
    ScreenFit fit;
    // A size without area keeps the defaults and avoids dividing by zero.
    if (width <= 0 || height <= 0) return fit;
    const float ratio = static_cast<float>(height) / static_cast<float>(width);
    // For 1080 x 2400, d is 2.222 - 1.778 = 0.444: EMoreHeight, and 1.444 * 7 = 10.1 is clamped to
    // 8 rows.
    const float d = ratio - GameConst::RefrenceScreenHeight / GameConst::RefrenceScreenWidth;
    if (d > 0.01f) {
        fit.ScreenType = pm::ScreenType::EMoreHeight;
    } else if (d < -0.01f) {
        fit.ScreenType = pm::ScreenType::EMoreWidth;
    }
    // The small margin keeps rounding from truncating an exact 16:9 screen to 6 rows.
    fit.Row = static_cast<int>(std::clamp((d + 1.f) * 7.f + 1e-4f, 5.f, 8.f));
    // This limit is separate from the type: 1080 x 2100 is EMoreHeight, yet its ratio of 1.94
    // gives no offset.
    fit.TopMove = ratio >= 2.f ? Vec2{0, -60} : Vec2{0, 0};
    return fit;
}

void AdapScreenHelper::Measure(int width, int height) {
    Measured& state = State();
    if (state.done) return;
    state.fit = Classify(width, height);
    state.done = true;
}

ScreenType AdapScreenHelper::ScreenType() { return State().fit.ScreenType; }

int AdapScreenHelper::Row() { return State().fit.Row; }

Vec2 AdapScreenHelper::TopMove() { return State().fit.TopMove; }

}  // namespace pm
