/*
 * Collects work under a mutex and runs it from a frame action that lives as long as the
 * dispatcher. Each drain takes the whole queue at once and runs it in the order of posting.
 */
#include "game/sdk/MainThreadDispatcher.h"

#include "engine/core/Log.h"


namespace pm {

MainThreadDispatcher::MainThreadDispatcher(FrameScheduler& scheduler)
    : _scheduler(scheduler), _action(scheduler.AddAction(kDrainOrder, [this] { Drain(); })) {}

MainThreadDispatcher::~MainThreadDispatcher() { _scheduler.RemoveAction(_action); }

void MainThreadDispatcher::Post(std::function<void()> work) {
    std::lock_guard lock(_mutex);
    _queue.push_back(std::move(work));
}

size_t MainThreadDispatcher::PendingCount() const {
    std::lock_guard lock(_mutex);
    return _queue.size();
}

void MainThreadDispatcher::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(_mutex);
        // Taking the batch out lets the work run without the lock, so a callback may call Post
        // without deadlock; what it posts lands in the emptied queue.
        batch.swap(_queue);
    }
    // One failing listener must not swallow the callbacks queued behind it.
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            Log::Error("advert callback failed: {}", e.what());
        }
    }
}

}  // namespace pm
