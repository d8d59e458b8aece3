#pragma once
// The orthographic game camera (world units, y up) and the UI camera (reference canvas to screen).
//
// Screen points are pixels from the top-left corner, y down, as the pointer reports them.
#include "engine/core/Math.h"

namespace pm {

class GameCamera {
public:
    GameCamera(int screenWidth, int screenHeight) : _screenW(screenWidth), _screenH(screenHeight) {}

    Vec3 position{0, 0, 0};
    // Half the height of the view, in world units.
    float orthographicSize = 5.f;

    int ScreenWidth() const { return _screenW; }
    int ScreenHeight() const { return _screenH; }
    float Aspect() const { return static_cast<float>(_screenW) / static_cast<float>(_screenH); }
    // Screen pixels per world unit.
    float PixelsPerUnit() const { return _screenH / (2.f * orthographicSize); }
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;

private:
    int _screenW, _screenH;
};

// Maps the 1080 x 1920 reference canvas onto the screen, expanding the canvas on the longer side so
// the whole reference area is always visible. Canvas points are centred, y up.
class UICamera {
public:
    static constexpr float kReferenceWidth = 1080.f;
    static constexpr float kReferenceHeight = 1920.f;

    UICamera(int screenWidth, int screenHeight);

    float Scale() const { return _scale; }
    // The canvas size in reference pixels: at least 1080 x 1920.
    Vec2 CanvasSize() const { return _canvas; }
    Vec3 CanvasToScreenPoint(Vec3 canvas) const;
    Vec3 ScreenToCanvasPoint(Vec3 screen) const;

private:
    int _screenW, _screenH;
    float _scale;
    Vec2 _canvas;
};

}  // namespace pm
