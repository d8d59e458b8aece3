#include "engine/tween/SequenceTween.h"

#include <algorithm>
#include <stdexcept>

namespace pm::detail {

bool SequenceTween::Targets(const Node& node) const {
    if (TweenCore::Targets(node)) return true;
    return std::any_of(_items.begin(), _items.end(), [&](const Item& i) { return i.step->Targets(node); });
}

void SequenceTween::CheckOpen() const {
    if (Started() || Ended()) throw std::logic_error("a sequence cannot change once it plays");
    // Its parent has already placed it by its length.
    if (Nested()) throw std::logic_error("a sequence cannot change once it sits in another");
}

void SequenceTween::Insert(double at, std::shared_ptr<TweenCore> step) {
    CheckOpen();
    if (!step) throw std::logic_error("inserting an empty tween into a sequence");
    if (step->Started() || step->Ended() || step->Nested())
        throw std::logic_error("only a tween that has not started and is in no sequence can join one");
    for (const TweenCore* p = this; p; p = p->_parent)
        if (p == step.get()) throw std::logic_error("a sequence cannot contain itself");
    auto* inner = dynamic_cast<SequenceTween*>(step.get());
    if (inner && inner->_loopType == LoopType::Incremental && inner->_loops != 1)
        throw std::logic_error("a sequence with incremental loops cannot sit inside another sequence");

    at = std::max(0.0, at) + step->_delay;
    step->_delay = 0;
    if (step->_loops < 0) step->_loops = 1;  // an endless step would never let the sequence end
    step->_parent = this;
    step->SetRoot(&Root());
    double end = at + step->FullDuration();
    auto pos = std::upper_bound(_items.begin(), _items.end(), at, [](double a, const Item& i) { return a < i.start; });
    _items.insert(pos, Item{at, std::move(step)});
    _duration = std::max(_duration, end);
    _lastInsert = at;
}

void SequenceTween::AppendInterval(double seconds) {
    CheckOpen();
    _lastInsert = _duration;
    _duration += std::max(0.0, seconds);
}

void SequenceTween::Update(double t) {
    if (CurrentEase() != Ease::Linear) t = std::clamp<double>(EasedValue(CurrentEase(), static_cast<float>(t)), 0, 1);
    double local = t * _duration;
    for (auto& item : _items) {
        if (local < item.start - kTimeEpsilon) break;
        TweenCore& step = *item.step;
        if (step.IsComplete()) continue;
        step.Goto(std::clamp(local - item.start, 0.0, step.FullDuration()));
        if (step.Lost()) Lose();
        if (Halted()) return;
    }
}

void SequenceTween::Rewind() {
    // Latest first, so that earlier steps of the same target leave it where the sequence began.
    for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
        it->step->ResetRun();
        if (it->step->Lost()) {
            Lose();
            return;
        }
    }
}

void SequenceTween::NextCycle() {
    if (_loopType == LoopType::Restart) {
        Rewind();
        return;
    }
    // Incremental: every step captures its start again when reached, so "by" steps go on from
    // where the last cycle left them and "to" steps head for the same ends.
    for (auto& item : _items) item.step->ResetForCapture();
}

void SequenceTween::Seal(std::vector<TaskCompletionSource<void>>& waiters) {
    // Children stay in place: a callback of one of them may be running right now.
    for (auto& item : _items) item.step->Seal(waiters);
    TweenCore::Seal(waiters);
}

void SequenceTween::SetRoot(TweenCore* root) {
    TweenCore::SetRoot(root);
    for (auto& item : _items) item.step->SetRoot(root);
}

void SequenceTween::ResetForCapture() {
    TweenCore::ResetForCapture();
    for (auto& item : _items) item.step->ResetForCapture();
}

}  // namespace pm::detail
