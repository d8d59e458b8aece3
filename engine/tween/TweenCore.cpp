/*
 * Runs the clock and life cycle of a tween. Advance adds frame time, PlayTo clamps the position,
 * and Goto splits it into cycles and a 0..1 progress for the subclass's Update. Kill and End act
 * on the root, so a step cannot be ended apart from its sequence. Callbacks may kill the tween
 * midway, hence the Halted() checks between the steps of Goto.
 */
#include "engine/tween/TweenCore.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace pm::detail {

// Taking the pointer by value keeps the function alive even if it kills its tween and Seal drops
// the member.
void TweenCore::Invoke(std::shared_ptr<std::function<void()>> fn) {
    try {
        (*fn)();
    } catch (const std::exception& e) {
        Log::Error("Tween callback failed: {}", e.what());
    } catch (...) {
        Log::Error("Tween callback failed with an unknown exception");
    }
}

double TweenCore::FullDuration() const {
    if (_loops < 0) return std::numeric_limits<double>::infinity();
    return Duration() * _loops;
}

void TweenCore::SetDelay(double seconds) {
    if (_started || _parent) throw std::logic_error("SetDelay on a tween that started or sits in a sequence");
    _delay = std::max(0.0, seconds);
}

void TweenCore::SetLoops(int loops, LoopType type) {
    if (_started || _parent) throw std::logic_error("SetLoops on a tween that started or sits in a sequence");
    // Any negative count means endless, and 0 becomes 1.
    _loops = loops < 0 ? -1 : std::max(1, loops);
    _loopType = type;
}

void TweenCore::SetTarget(NodeHandle target) {
    _target = std::move(target);
    // Tells a tween whose target is gone from one that never had a target.
    _guardTarget = true;
}

void TweenCore::OnUpdate(std::function<void()> fn) {
    _onUpdate = fn ? std::make_shared<std::function<void()>>(std::move(fn)) : nullptr;
}

void TweenCore::OnComplete(std::function<void()> fn) {
    _onComplete = fn ? std::make_shared<std::function<void()>>(std::move(fn)) : nullptr;
}

bool TweenCore::Targets(const Node& node) const { return _guardTarget && _target.Get() == &node; }

void TweenCore::Advance(double dt) {
    if (_ended || _paused) return;
    _elapsed += dt;
    if (!_started && _elapsed < _delay - kTimeEpsilon) return;
    // Time beyond the delay counts: 0.52 s elapsed with a 0.5 s delay starts at 0.02 s.
    PlayTo(_elapsed - _delay);
}

void TweenCore::PlayTo(double position) {
    Goto(std::clamp(position, 0.0, FullDuration()));
    if (_lost || _complete) End();
}

void TweenCore::Kill(bool complete) {
    TweenCore& root = *_root;
    if (root._ended) return;
    if (complete && !root._complete) {
        // An endless loop completes at the end of the cycle it is in.
        if (root._loops < 0) root._loops = root._cycle + 1;
        root.PlayTo(root.FullDuration());
    }
    root.End();
}

void TweenCore::End(bool cancel) {
    if (_root->_ended) return;
    // Waiters are settled only after the whole tree is sealed, so code they resume finds it ended.
    std::vector<TaskCompletionSource<void>> waiters;
    _root->Seal(waiters);
    for (auto& w : waiters) {
        if (cancel) {
            w.Cancel();
        } else {
            w.SetResult();
        }
    }
}

Task<void> TweenCore::WaitForEnd() {
    TaskCompletionSource<void> source;
    if (_complete || _ended) {
        source.SetResult();
    } else {
        _waiters.push_back(source);
    }
    return source.GetTask();
}

void TweenCore::NextCycle() {
    if (_loopType == LoopType::Restart) {
        Rewind();
    } else {
        Shift(1);
    }
}

void TweenCore::Seal(std::vector<TaskCompletionSource<void>>& waiters) {
    _ended = true;
    // A step kept by a handle can outlive its sequence, so it must stop pointing at the old root.
    _root = this;
    _onUpdate.reset();
    _onComplete.reset();
    for (auto& w : _waiters) waiters.push_back(std::move(w));
    _waiters.clear();
}

void TweenCore::ResetRun() {
    if (!_started) return;
    // Takes back the shifts of past cycles first, so Rewind returns to the original start.
    if (_loopType == LoopType::Incremental && _cycle > 0) Shift(-_cycle);
    _cycle = 0;
    _complete = false;
    Rewind();
}

void TweenCore::ResetForCapture() {
    // Values stay as they are; the next Goto calls Start again.
    _started = false;
    _complete = false;
    _cycle = 0;
}

void TweenCore::Goto(double position) {
    if (Halted()) return;
    if (_guardTarget && !_target) {
        Lose();
        return;
    }
    if (!_started) {
        _started = true;
        Start();
        if (Halted()) return;
    }
    double d = Duration();
    // Without length there are no cycles to count and d cannot divide, so one update completes it
    // whatever the loop count.
    if (d <= kTimeEpsilon) {
        Update(1);
        if (Halted()) return;
        FireUpdate();
        if (Halted()) return;
        Complete();
        return;
    }
    for (;;) {
        // With d = 1, three loops and position 2.5, two cycles land on their ends and Update then
        // gets 0.5.
        double cycleEnd = (_cycle + 1) * d;
        if (position < cycleEnd - kTimeEpsilon) break;
        // The cycle ends within this step: it lands on its end whatever the frame skipped.
        Update(1);
        if (Halted()) return;
        if (_loops > 0 && _cycle >= _loops - 1) {
            FireUpdate();
            if (Halted()) return;
            Complete();
            return;
        }
        ++_cycle;
        NextCycle();
        if (Halted()) return;
    }
    // A cycle may end up to kTimeEpsilon early, leaving the position just short of the new cycle's
    // start.
    Update(std::max(0.0, position - _cycle * d) / d);
    if (Halted()) return;
    FireUpdate();
}

void TweenCore::Complete() {
    // Set before the callback, so Kill(true) from inside it does not play to the end again.
    _complete = true;
    if (_onComplete) Invoke(_onComplete);
    auto waiters = std::move(_waiters);
    _waiters.clear();
    for (auto& w : waiters) w.SetResult();
}

void TweenCore::FireUpdate() {
    if (_onUpdate) Invoke(_onUpdate);
}

}  // namespace pm::detail
