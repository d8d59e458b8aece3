#pragma once
// The mediation stand-in's own thread: it delivers the stand-in's callbacks off the main thread, in the
// order they were handed over, as a real advert SDK does. The main thread waits for what was handed over
// before the main-thread dispatcher drains, so a game on virtual time stays reproducible.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pm {

class MediationThread {
public:
    MediationThread();
    // Stops the thread; calls still waiting are dropped.
    ~MediationThread();
    MediationThread(const MediationThread&) = delete;
    MediationThread& operator=(const MediationThread&) = delete;

    // From the main thread: runs `call` on this thread, after every call handed over before it.
    void Deliver(std::function<void()> call);
    // From the main thread: returns once every call handed over so far has run.
    void WaitUntilDelivered();
    void Stop();

private:
    void Run();

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::function<void()>> _calls;
    uint64_t _handedOver = 0;
    uint64_t _delivered = 0;
    bool _stopping = false;
    // Failures of calls, logged by the main thread (the log is the main thread's).
    std::vector<std::string> _failures;
    std::thread _thread;
};

}  // namespace pm
