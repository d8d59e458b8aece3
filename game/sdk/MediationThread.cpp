/*
 * Runs callbacks one at a time on a worker thread. Deliver queues a call and counts it, Run takes
 * calls from the front and counts each once it has returned or thrown a std::exception, and
 * WaitUntilDelivered blocks until the two counts agree. One mutex guards the queue, counts,
 * failures and stop flag.
 */
#include "game/sdk/MediationThread.h"

#include "engine/core/Log.h"

namespace pm {

MediationThread::MediationThread() : _thread([this] { Run(); }) {}

MediationThread::~MediationThread() { Stop(); }

void MediationThread::Stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _calls.clear();
    }
    _changed.notify_all();
    if (_thread.joinable()) _thread.join();
}

void MediationThread::Deliver(std::function<void()> call) {
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return;
        _calls.push_back(std::move(call));
        ++_handedOver;
    }
    _changed.notify_all();
}

void MediationThread::WaitUntilDelivered() {
    std::vector<std::string> failures;
    {
        std::unique_lock lock(_mutex);
        // Stop drops queued calls, so the counts may then never meet; _stopping ends the wait
        // instead.
        _changed.wait(lock, [this] { return _stopping || _delivered == _handedOver; });
        failures.swap(_failures);
    }
    for (const auto& failure : failures) Log::Error("mediation callback failed: {}", failure);
}

void MediationThread::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _stopping || !_calls.empty(); });
        if (_stopping) return;
        std::function<void()> call = std::move(_calls.front());
        _calls.pop_front();
        // Unlocked while the call runs, so the call may itself use Deliver without deadlocking on
        // the mutex.
        lock.unlock();
        std::string failure;
        try {
            call();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        lock.lock();
        if (!failure.empty()) _failures.push_back(std::move(failure));
        ++_delivered;
        _changed.notify_all();
    }
}

}  // namespace pm
