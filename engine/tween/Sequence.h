#pragma once
// A handle to a sequence of the Tweener: steps one after another, side by side, or at set times.
//
// Build it before its first frame, and before placing it in another sequence: it cannot change
// after either. A step must be a
// tween that has not started and sits in no other sequence; its delay moves its place on, and its
// loops repeat it inside the sequence (endless loops count as one there). Building on an empty
// handle, or breaking these rules, throws std::logic_error.
#include "engine/tween/Tween.h"

#include <functional>

namespace pm {

namespace detail {
class SequenceTween;
}

class Sequence : public Tween {
public:
    Sequence() = default;

    // After everything placed so far.
    Sequence& Append(const Tween& step);
    // Together with the step (or interval) placed last: at its start.
    Sequence& Join(const Tween& step);
    // At `seconds` from the sequence's start.
    Sequence& Insert(double seconds, const Tween& step);
    // A pause after everything placed so far.
    Sequence& AppendInterval(double seconds);
    // A call at the current end, or at `seconds` from the start.
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(double seconds, std::function<void()> fn);

    // Seconds of one cycle of everything placed so far.
    double Duration() const;

private:
    friend class Tweener;
    explicit Sequence(std::shared_ptr<detail::SequenceTween> core);
    detail::SequenceTween& Core() const;
};

}  // namespace pm
