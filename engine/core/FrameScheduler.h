#pragma once
// Per-frame actions in ascending order, one-shot timers, and the waits behind Delay and NextFrame.
#include "engine/core/Clock.h"
#include "engine/core/Task.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pm {

class FrameScheduler;

// A one-shot timer; Dispose() before it fires and it never fires.
class TimerHandle {
public:
    TimerHandle() = default;
    void Dispose();
    bool Pending() const;

private:
    friend class FrameScheduler;
    explicit TimerHandle(std::shared_ptr<bool> cancelled, std::shared_ptr<bool> fired)
        : _cancelled(std::move(cancelled)), _fired(std::move(fired)) {}
    std::shared_ptr<bool> _cancelled;
    std::shared_ptr<bool> _fired;
};

class FrameScheduler {
public:
    using ActionId = uint64_t;

    // Sums of frame times drift just below whole seconds; a timer this close to its time is due.
    static constexpr double kDueTolerance = 1e-9;

    explicit FrameScheduler(IClock& clock);
    // Cancels every task still waiting on a delay or a frame, so their frames unwind and free.
    ~FrameScheduler();
    // The same cancellation while the scheduler lives on (shutting a game down before its objects go).
    void CancelAll();
    FrameScheduler(const FrameScheduler&) = delete;
    FrameScheduler& operator=(const FrameScheduler&) = delete;

    IClock& Clock() const { return _clock; }

    // How an action bears on a window loop that sleeps while nothing happens.
    enum class Pace {
        EveryFrame,  // needs every frame (an animation, a countdown): keeps the loop awake while it exists
        OnDemand,    // reacts to input or queued work only: runs in every frame the loop makes, wakes nothing
    };

    // Runs every frame in ascending order (ties in the order added) until removed.
    ActionId AddAction(int order, std::function<void()> action, Pace pace = Pace::EveryFrame);
    // Safe at any time, also from inside an action; a removed action does not run again.
    void RemoveAction(ActionId id);

    // Fires once, on the first frame at least `seconds` of run time from now.
    TimerHandle After(double seconds, std::function<void()> callback);

    // The scheduler's two phases of a frame: the actions, then due timers and frame waits (returns how many
    // fired or resumed).
    void RunActions();
    size_t FireTimers();

    // Asks for one more frame soon, e.g. for work queued for the next frame. Safe from any thread.
    void RequestFrame() { _frameRequested = true; }
    // Whether the next frame has work: an EveryFrame action, a frame wait, or a request since the last actions.
    bool WantsNextFrame() const;
    // Run time of the earliest pending timer or delay.
    std::optional<double> NextDue() const;

    // Low-level waits used by the awaitables below.
    void WaitUntil(double runTime, detail::Resumer resumer);
    void WaitNextFrame(detail::Resumer resumer);

    // The scheduler that Delay and NextFrame use; set for the life of a Scope.
    static FrameScheduler& Current();
    static bool HasCurrent();
    class Scope {
    public:
        explicit Scope(FrameScheduler& s);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FrameScheduler* _previous;
    };

private:
    struct Action {
        ActionId id;
        int order;
        std::function<void()> fn;
        Pace pace;
        bool removed = false;
    };
    struct Timer {
        std::function<void()> callback;
        detail::Resumer resumer;
        std::shared_ptr<bool> cancelled;
        std::shared_ptr<bool> fired;
    };
    using TimerKey = std::pair<double, uint64_t>;  // due time, then order of creation

    IClock& _clock;
    std::vector<std::shared_ptr<Action>> _actions;
    ActionId _nextActionId = 1;
    std::map<TimerKey, Timer> _timers;
    uint64_t _timerSeq = 0;
    std::vector<std::pair<uint64_t, detail::Resumer>> _nextFrame;  // frame of the wait, waiter
    size_t _everyFrameActions = 0;
    std::atomic<bool> _frameRequested = false;
};

// Resumes after `ms` milliseconds of run time, on the frame clock.
struct Delay {
    explicit Delay(int64_t ms) : seconds(ms / 1000.0) {}
    static Delay Seconds(double s) {
        Delay d(0);
        d.seconds = s;
        return d;
    }
    double seconds;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto& s = FrameScheduler::Current();
        s.WaitUntil(s.Clock().RunTime() + seconds, detail::MakeResumer(h));
    }
    void await_resume() const noexcept {}
};

// Resumes on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        FrameScheduler::Current().WaitNextFrame(detail::MakeResumer(h));
    }
    void await_resume() const noexcept {}
};

}  // namespace pm
