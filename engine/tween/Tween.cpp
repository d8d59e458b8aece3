/*
 * Passes settings and controls to the shared core; on an empty handle they do nothing. Pause, Play
 * and IsActive ask the root, so they concern the outermost sequence, while IsComplete asks the
 * tween's own core.
 */
#include "engine/tween/Tween.h"

#include "engine/tween/TweenCore.h"

namespace pm {

Tween& Tween::SetEase(Ease ease) {
    if (_core) _core->SetEase(ease);
    return *this;
}

Tween& Tween::SetDelay(double seconds) {
    if (_core) _core->SetDelay(seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (_core) _core->SetLoops(loops, type);
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (_core) _core->SetRelative(relative);
    return *this;
}

Tween& Tween::SetId(std::string id) {
    if (_core) _core->SetId(std::move(id));
    return *this;
}

Tween& Tween::SetTarget(Node& target) {
    // Stores a handle, not a pointer, so the core can notice that the node is gone.
    if (_core) _core->SetTarget(target.Handle());
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (_core) _core->OnUpdate(std::move(fn));
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (_core) _core->OnComplete(std::move(fn));
    return *this;
}

void Tween::Kill(bool complete) {
    if (!_core) return;
    auto keep = _core;  // a callback run by the kill may reset this handle
    keep->Kill(complete);
}

void Tween::Pause() {
    if (_core) _core->Root().SetPaused(true);
}

void Tween::Play() {
    if (_core) _core->Root().SetPaused(false);
}

bool Tween::IsActive() const {
    if (!_core) return false;
    const auto& root = _core->Root();
    // Both tests are needed: a tween is complete before it is ended, so inside its own OnComplete
    // it already counts as inactive.
    return !root.Ended() && !root.IsComplete();
}

bool Tween::IsPlaying() const { return IsActive() && !_core->Root().Paused(); }

bool Tween::IsComplete() const { return _core && _core->IsComplete(); }

Task<void> Tween::AsTask() const {
    if (_core) return _core->WaitForEnd();
    // An empty handle yields a finished task, so awaiting it does not hang.
    TaskCompletionSource<void> done;
    done.SetResult();
    return done.GetTask();
}

}  // namespace pm
