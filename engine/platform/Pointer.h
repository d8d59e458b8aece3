#pragma once
// The primary pointer (mouse or first finger), gathered from raw events and read once per frame.
#include "engine/core/Math.h"

#include <cstdint>
#include <functional>

namespace pm {

struct PointerState {
    bool down = false;  // went down this frame
    bool held = false;  // is down during this frame (also the frame it went down or up in)
    bool up = false;    // went up this frame
    Vec2 position;      // screen pixels from the top left
};

// What reaches the pointer, in order; `Frame` marks where one frame's input ends (a recording's seam).
enum class PointerEvent : uint8_t { Press, Move, Release, Frame };

class Pointer {
public:
    using Observer = std::function<void(PointerEvent, Vec2)>;
    void SetObserver(Observer observer) { _observer = std::move(observer); }

    void Press(Vec2 screen);
    void Move(Vec2 screen);
    void Release(Vec2 screen);
    // Closes the events gathered since the last frame into this frame's state.
    const PointerState& BeginFrame();
    const PointerState& State() const { return _state; }

private:
    PointerState _state;
    bool _pressed = false;     // physical state right now
    bool _wentDown = false;    // since the last frame
    bool _wentUp = false;
    Vec2 _position;
    Observer _observer;
};

}  // namespace pm
