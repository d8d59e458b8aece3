#include "engine/platform/Pointer.h"

namespace pm {

void Pointer::Press(Vec2 screen) {
    if (_observer) _observer(PointerEvent::Press, screen);
    _position = screen;
    if (_pressed) return;
    _pressed = true;
    _wentDown = true;
}

void Pointer::Move(Vec2 screen) {
    if (_observer) _observer(PointerEvent::Move, screen);
    _position = screen;
}

void Pointer::Release(Vec2 screen) {
    if (_observer) _observer(PointerEvent::Release, screen);
    _position = screen;
    if (!_pressed) return;
    _pressed = false;
    _wentUp = true;
}

const PointerState& Pointer::BeginFrame() {
    if (_observer) _observer(PointerEvent::Frame, _position);
    // A press and release between two frames still shows as down, held and up in one frame.
    _state.down = _wentDown;
    _state.up = _wentUp;
    _state.held = _pressed || _wentDown;
    _state.position = _position;
    _wentDown = _wentUp = false;
    return _state;
}

}  // namespace pm
