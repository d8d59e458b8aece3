#pragma once
// Runs work handed over from any thread on the main thread, first thing in the next frame's actions.
#include "engine/core/CallbackPacing.h"
#include "engine/core/FrameScheduler.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

namespace pm {

class MainThreadDispatcher {
public:
    // Before every other action, so the game sees the callbacks of the last frame when its own code runs;
    // the one order below it is the mediation thread's delivery.
    static constexpr int kDrainOrder = std::numeric_limits<int>::min() + 1;

    explicit MainThreadDispatcher(FrameScheduler& scheduler);
    ~MainThreadDispatcher();
    MainThreadDispatcher(const MainThreadDispatcher&) = delete;
    MainThreadDispatcher& operator=(const MainThreadDispatcher&) = delete;

    // Safe from any thread. Work posted while the queue drains waits for the next frame.
    void Post(std::function<void()> work);
    size_t PendingCount() const;
    // A recording counts what runs in each frame; a replay runs as many as the recording says.
    void SetPacing(CallbackPacing* pacing) { _pacing = pacing; }

private:
    void Drain();

    FrameScheduler& _scheduler;
    FrameScheduler::ActionId _action;
    // How long a replay waits for a callback that the other thread has yet to hand over.
    static constexpr std::chrono::seconds kReplayWait{10};

    mutable std::mutex _mutex;
    std::condition_variable _posted;
    std::vector<std::function<void()>> _queue;
    CallbackPacing* _pacing = nullptr;
};

}  // namespace pm
