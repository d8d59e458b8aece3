#pragma once
// A handle to a running animation of the Tweener: configure it, await it, kill it.
//
// Handles are cheap to copy and may outlive their animation; an empty or finished handle answers
// false and ignores Kill. A tween placed into a sequence becomes part of it: Kill, Pause and Play
// then act on the outermost sequence, and IsActive reports on it.
#include "engine/core/Task.h"
#include "engine/scene/Node.h"
#include "engine/tween/Ease.h"
#include "engine/tween/LoopType.h"

#include <functional>
#include <memory>
#include <string>

namespace pm {

namespace detail {
class TweenCore;
}

class Tween {
public:
    Tween() = default;
    explicit operator bool() const { return _core != nullptr; }

    // Curve of the progress; a sequence eases its own timeline. Default: OutQuad for tweens
    // (as DOTween), Linear for sequences.
    Tween& SetEase(Ease ease);
    // Seconds before the tween starts (and captures its start values). Before it starts only.
    Tween& SetDelay(double seconds);
    // Number of cycles, -1 for endless. Before it starts only.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The given end is a change from the start value ("by" instead of "to"). Value tweens only.
    Tween& SetRelative(bool relative = true);
    // Tweener::Kill(id) finds the tween by this.
    Tween& SetId(std::string id);
    // Ties the tween to a node: it ends once the node is gone, and Tweener::Kill(node) finds it.
    Tween& SetTarget(Node& target);
    // Called after every update that changed the tween, including its last.
    Tween& OnUpdate(std::function<void()> fn);
    // Called when the tween completes: at its natural end, or by Kill(true). Not on other kills.
    Tween& OnComplete(std::function<void()> fn);

    // Stops the animation. With `complete` it first plays to the end at once (every remaining
    // cycle and step lands, callbacks included; an endless loop ends with its current cycle) and
    // completes; without, values stay where they are and OnComplete does not fire.
    void Kill(bool complete = false);
    void Pause();
    void Play();

    // Not yet ended: waiting for its first frame or its delay, running, or paused.
    bool IsActive() const;
    // Active and not paused.
    bool IsPlaying() const;
    // Reached its end (for a tween inside a sequence: its own end).
    bool IsComplete() const;

    // Finishes when the tween ends: completed, killed, or its target gone. It never throws for a
    // kill, so awaiting code carries on when an animation is cut short; it ends with TaskCancelled
    // only when the Tweener itself is destroyed first.
    Task<void> AsTask() const;

protected:
    friend class Tweener;
    friend class Sequence;
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : _core(std::move(core)) {}
    std::shared_ptr<detail::TweenCore> _core;
};

}  // namespace pm
