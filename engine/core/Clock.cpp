/*
 * Supplies frame, run and wall time, from the system clocks or a simulated one. Frame and run time
 * change only in BeginFrame, so it has to run once per frame. The virtual wall time follows run
 * time, while the real one reads the system clock on each request.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace pm {
namespace {
int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

int32_t TimeZone::OffsetAt(int64_t utcMs) const {
    if (_fixed) return *_fixed;
    std::time_t t = static_cast<std::time_t>(utcMs / 1000);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int32_t>(local.tm_gmtoff);
}

RealClock::RealClock() : _startNs(SteadyNs()) {}

void RealClock::BeginFrame() {
    double now = (SteadyNs() - _startNs) * 1e-9;
    _frameTime = _frames == 0 ? 0.0 : now - _runTime;
    _runTime = now;
    ++_frames;
}

int64_t RealClock::UtcNowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int32_t RealClock::LocalOffsetSeconds(int64_t utcMs) const { return TimeZone::Device().OffsetAt(utcMs); }

VirtualClock::VirtualClock(int64_t utcStartMs, int32_t offsetSeconds)
    : _utcBaseMs(utcStartMs), _zone(TimeZone::Fixed(offsetSeconds)) {}

void VirtualClock::BeginFrame() {
    // A time set for the next frame applies once, then the default returns.
    _frameTime = _nextFrame;
    _nextFrame = kFrameSeconds;
    _runTime += _frameTime;
    ++_frames;
}

int64_t VirtualClock::UtcNowMs() const {
    return _utcBaseMs + static_cast<int64_t>(std::llround((_runTime - _utcBaseRun) * 1000.0));
}

void VirtualClock::SetUtcNowMs(int64_t ms) {
    _utcBaseMs = ms;
    // Rebasing keeps earlier frames out of the new time: 1000 ms set at run time 2.0 s reads 1500
    // ms at 2.5 s.
    _utcBaseRun = _runTime;
}

}  // namespace pm
