#pragma once
// Runs work handed over from any thread on the main thread, first thing in the next frame's actions.
#include "engine/core/FrameScheduler.h"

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

private:
    void Drain();

    FrameScheduler& _scheduler;
    FrameScheduler::ActionId _action;
    mutable std::mutex _mutex;
    std::vector<std::function<void()>> _queue;
};

}  // namespace pm
