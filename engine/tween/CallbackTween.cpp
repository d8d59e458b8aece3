#include "engine/tween/CallbackTween.h"

namespace pm::detail {

CallbackTween::CallbackTween(std::function<void()> fn)
    : TweenCore(Ease::Linear), _fn(std::make_shared<std::function<void()>>(std::move(fn))) {}

void CallbackTween::Update(double) {
    if (_fired || !_fn || !*_fn) return;
    _fired = true;
    Invoke(_fn);
}

void CallbackTween::Seal(std::vector<TaskCompletionSource<void>>& waiters) {
    _fn.reset();  // the function may hold a handle to its own sequence
    TweenCore::Seal(waiters);
}

}  // namespace pm::detail
