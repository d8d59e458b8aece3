#include "engine/platform/Vibration.h"

#include "engine/tween/Tweener.h"

namespace pm {

void Vibration::Pop() {
    if (!_ready) return;
    ++_pops;
    if (_shaking) return;
    _shaking = true;
    // A 60 ms sideways nudge of a few pixels, back exactly to where the camera was.
    float start = _camera.position.x;
    float amplitude = 3.f / _camera.PixelsPerUnit();
    auto get = [this] { return _camera.position.x; };
    auto set = [this](float x) { _camera.position.x = x; };
    _tweener.To(get, set, start + amplitude, 0.03).SetEase(Ease::Linear).OnComplete([this, get, set, start] {
        _tweener.To(get, set, start, 0.03).SetEase(Ease::Linear).OnComplete([this, start] {
            _camera.position.x = start;
            _shaking = false;
        });
    });
}

}  // namespace pm
