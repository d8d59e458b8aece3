#pragma once
// The screen's shape, classified once per run: the board's row count and the top offset of tall screens.
#include "engine/core/Math.h"

namespace pm {

enum class ScreenType : int {
    ERefrence = 0,    // the 1080 x 1920 reference shape
    EMoreHeight = 1,  // taller than the reference
    EMoreWidth = 2,   // wider than the reference
};

// What a screen size gives: its type, the board's rows and the panels' top offset.
struct ScreenFit {
    pm::ScreenType ScreenType = pm::ScreenType::ERefrence;
    int Row = 7;
    Vec2 TopMove{0, 0};
};

class AdapScreenHelper final {
public:
    AdapScreenHelper() = delete;

    static ScreenFit Classify(int width, int height);
    // Fixes the values from the screen size in pixels; only the first call counts, later sizes are ignored.
    static void Measure(int width, int height);

    static pm::ScreenType ScreenType();
    // 7 until the screen has been measured.
    static int Row();
    static Vec2 TopMove();
};

}  // namespace pm
