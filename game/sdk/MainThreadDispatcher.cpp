#include "game/sdk/MainThreadDispatcher.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace pm {

MainThreadDispatcher::MainThreadDispatcher(FrameScheduler& scheduler)
    : _scheduler(scheduler),
      _action(scheduler.AddAction(kDrainOrder, [this] { Drain(); }, FrameScheduler::Pace::OnDemand)) {}

MainThreadDispatcher::~MainThreadDispatcher() { _scheduler.RemoveAction(_action); }

void MainThreadDispatcher::Post(std::function<void()> work) {
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(work));
    }
    _scheduler.RequestFrame();
    _posted.notify_all();
}

size_t MainThreadDispatcher::PendingCount() const {
    std::lock_guard lock(_mutex);
    return _queue.size();
}

void MainThreadDispatcher::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::unique_lock lock(_mutex);
        if (_pacing) {
            size_t wanted = _pacing->Wanted(_queue.size());
            _posted.wait_for(lock, kReplayWait, [&] { return _queue.size() >= wanted; });
            size_t take = std::min(wanted, _queue.size());
            batch.assign(std::make_move_iterator(_queue.begin()), std::make_move_iterator(_queue.begin() + take));
            _queue.erase(_queue.begin(), _queue.begin() + take);
        } else {
            batch.swap(_queue);
        }
    }
    if (_pacing) _pacing->Ran(batch.size());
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
