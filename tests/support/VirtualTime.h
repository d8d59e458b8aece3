#pragma once
// Virtual time for test worlds: the 1/60 s clock, its frame scheduler made current and a tweener, run frame by frame.
#include "engine/core/Clock.h"
#include "engine/core/FrameScheduler.h"
#include "engine/io/HttpClient.h"
#include "engine/tween/Tweener.h"

#include <chrono>
#include <functional>
#include <thread>

namespace pm::test {

class VirtualTime {
public:
    // Where RunFor stops: at the span's end give or take the rounding in the summed frame times, or only once the
    // sum has reached it, which now and then takes one frame more.
    enum class SpanEnd { WithinRounding, Reached };

    explicit VirtualTime(SpanEnd spanEnd = SpanEnd::WithinRounding) : _spanEnd(spanEnd) {}

    VirtualClock clock;
    FrameScheduler scheduler{clock};
    FrameScheduler::Scope scope{scheduler};
    Tweener tweener;

    // From now on each frame waits, in real time, for the client's replies in flight: on virtual time
    // the network has to look instant.
    void SettleEachFrame(HttpClient& http) { _http = &http; }

    // One frame in the game loop's order: the clock moves on, the actions and due timers run, the tweens step.
    void Frame() {
        clock.BeginFrame();
        scheduler.RunActions();
        scheduler.FireTimers();
        tweener.Update(clock.FrameTime());
        if (!_http) return;
        _http->Poll();
        while (_http->PendingCount() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            _http->Poll();
        }
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // Frames until `seconds` more have passed.
    void RunFor(double seconds) {
        const double end = clock.RunTime() + seconds;
        const double stop = _spanEnd == SpanEnd::WithinRounding ? end - 1e-9 : end;
        while (clock.RunTime() < stop) Frame();
    }

    // Frames until `done` holds; false if it did not within `maxSeconds`.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
        const double end = clock.RunTime() + maxSeconds;
        while (!done()) {
            if (clock.RunTime() >= end) return false;
            Frame();
        }
        return true;
    }

private:
    SpanEnd _spanEnd;
    HttpClient* _http = nullptr;
};

}  // namespace pm::test
