#pragma once
// One step of an animation and, standing alone, the run that plays it: delay, loops, callbacks, end.
//
// A step only implements Update(t) for t in [0, 1] of its cycle; Goto maps a position in seconds
// onto cycles, so a cycle passed over by a long frame still receives Update(1) before the next one
// begins. Start values are captured when the step is first reached. A step whose target node is gone
// marks itself lost and the whole run ends without completing.
#include "engine/core/Task.h"
#include "engine/scene/Node.h"
#include "engine/tween/Ease.h"
#include "engine/tween/LoopType.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pm::detail {

class SequenceTween;

// Times this close to a boundary count as reaching it: 60 frames of 1/60 s finish a 1 s tween.
inline constexpr double kTimeEpsilon = 1e-9;

class TweenCore {
public:
    explicit TweenCore(Ease ease) : _ease(ease) {}
    virtual ~TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    // Seconds of one cycle.
    virtual double Duration() const = 0;
    // Seconds of the whole run, every cycle; infinite for endless loops.
    double FullDuration() const;

    // Configuration, before the run starts (loops and delay) or at any time (the rest).
    void SetEase(Ease ease) { _ease = ease; }
    void SetDelay(double seconds);
    void SetLoops(int loops, LoopType type);
    virtual void SetRelative(bool) {}
    void SetId(std::string id) { _id = std::move(id); }
    const std::string& Id() const { return _id; }
    void SetTarget(NodeHandle target);
    void OnUpdate(std::function<void()> fn);
    void OnComplete(std::function<void()> fn);

    // True when this step or one inside it animates the node.
    virtual bool Targets(const Node& node) const;

    // The run this step belongs to: itself, or the outermost sequence holding it.
    TweenCore& Root() const { return *_root; }
    bool Nested() const { return _parent != nullptr; }
    bool Started() const { return _started; }
    bool Ended() const { return _ended; }
    bool IsComplete() const { return _complete; }
    bool Paused() const { return _paused; }
    void SetPaused(bool paused) { _paused = paused; }

    // Driving a run (called on roots): advance by a frame, or end it now.
    void Advance(double dt);
    void Kill(bool complete);
    // Ends the run without completing; `cancel` ends awaiting tasks with TaskCancelled instead.
    void End(bool cancel = false);

    // A task that finishes when this step completes or its run ends.
    Task<void> WaitForEnd();

protected:
    friend class SequenceTween;

    virtual void Start() = 0;
    virtual void Update(double t) = 0;
    // Back to the start values of the current cycle (restart loops).
    virtual void Rewind() { Update(0); }
    // Moves start and end on by whole changes (incremental loops; negative undoes them).
    virtual void Shift(int) {}
    // Prepares the next cycle of a loop.
    virtual void NextCycle();
    // Marks the tree ended, releasing callbacks and collecting what still awaits it.
    virtual void Seal(std::vector<TaskCompletionSource<void>>& waiters);
    virtual void SetRoot(TweenCore* root) { _root = root; }
    // Undoes a finished or partial run so that the parent can play it again.
    void ResetRun();
    // Forgets the run so that it captures start values again when reached.
    virtual void ResetForCapture();

    void Goto(double position);
    void Lose() { _lost = true; }
    bool Lost() const { return _lost; }
    // Nothing more may happen in this call: completed, lost, or its run ended meanwhile.
    bool Halted() const { return _complete || _lost || _root->_ended; }
    Ease CurrentEase() const { return _ease; }
    // Calls user code; a failure is logged and the animation goes on, so one faulty handler cannot
    // leave a sequence half played. The shared copy keeps the function alive if it ends its tween.
    static void Invoke(std::shared_ptr<std::function<void()>> fn);

private:
    void PlayTo(double position);
    void Complete();
    void FireUpdate();

    Ease _ease;
    int _loops = 1;  // below 0: endless
    LoopType _loopType = LoopType::Restart;
    double _delay = 0;
    std::string _id;
    NodeHandle _target;
    bool _guardTarget = false;
    // Shared, so a callback can replace or end its own tween while it runs.
    std::shared_ptr<std::function<void()>> _onUpdate;
    std::shared_ptr<std::function<void()>> _onComplete;
    std::vector<TaskCompletionSource<void>> _waiters;

    TweenCore* _root = this;
    SequenceTween* _parent = nullptr;
    double _elapsed = 0;
    int _cycle = 0;
    bool _started = false;
    bool _complete = false;
    bool _lost = false;
    bool _ended = false;
    bool _paused = false;
};

}  // namespace pm::detail
