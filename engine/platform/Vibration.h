#pragma once
// The short "pop" vibration of a phone; on a desktop the game camera gives a brief nudge instead.
#include "engine/scene/Camera.h"

#include <cstdint>

namespace pm {

class Tweener;

class Vibration {
public:
    Vibration(GameCamera& camera, Tweener& tweener) : _camera(camera), _tweener(tweener) {}
    void Init() { _ready = true; }
    void Pop();
    uint64_t PopCount() const { return _pops; }

private:
    GameCamera& _camera;
    Tweener& _tweener;
    bool _ready = false;
    bool _shaking = false;
    uint64_t _pops = 0;
};

}  // namespace pm
