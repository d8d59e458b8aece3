/*
 * Converts points between screen pixels and two centred, y-up spaces: world units around a movable
 * camera, and a canvas scaled evenly to the screen. In each class the two conversions undo each
 * other, and z passes through unchanged.
 */
#include "engine/scene/Camera.h"

#include <algorithm>

namespace pm {

Vec3 GameCamera::ScreenToWorldPoint(Vec3 screen) const {
    float ppu = PixelsPerUnit();
    return {position.x + (screen.x - _screenW * 0.5f) / ppu, position.y + (_screenH * 0.5f - screen.y) / ppu, screen.z};
}

Vec3 GameCamera::WorldToScreenPoint(Vec3 world) const {
    float ppu = PixelsPerUnit();
    return {_screenW * 0.5f + (world.x - position.x) * ppu, _screenH * 0.5f - (world.y - position.y) * ppu, world.z};
}

// A 1080 x 2400 screen gives ratios 1 and 1.25, so the scale is 1 and the canvas 1080 x 2400.
UICamera::UICamera(int screenWidth, int screenHeight)
    : _screenW(screenWidth),
      _screenH(screenHeight),
      _scale(std::min(screenWidth / kReferenceWidth, screenHeight / kReferenceHeight)),
      _canvas{screenWidth / _scale, screenHeight / _scale} {}

Vec3 UICamera::CanvasToScreenPoint(Vec3 canvas) const {
    return {_screenW * 0.5f + canvas.x * _scale, _screenH * 0.5f - canvas.y * _scale, canvas.z};
}

Vec3 UICamera::ScreenToCanvasPoint(Vec3 screen) const {
    return {(screen.x - _screenW * 0.5f) / _scale, (_screenH * 0.5f - screen.y) / _scale, screen.z};
}

}  // namespace pm
