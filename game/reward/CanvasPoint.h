#pragma once
// Where a game-world position shows on the UI canvas, for the effects drawn above the interface.
#include "engine/core/Math.h"
#include "game/board/IScreen.h"

namespace pm {

inline Vec2 WorldToCanvasPoint(ICamera& camera, Vec3 world) {
    return camera.UiCamera().ScreenToCanvasPoint(camera.MainCamera().WorldToScreenPoint(world)).XY();
}

}  // namespace pm
