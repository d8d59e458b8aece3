#include "engine/core/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace pm {
namespace {
int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t SystemUtcMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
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

RealClock::RealClock() : _startNs(SteadyNs()), _utcMs(SystemUtcMs()) {}

void RealClock::BeginFrame() {
    double now = (SteadyNs() - _startNs) * 1e-9;
    _frameTime = _frames == 0 ? 0.0 : _resumed ? std::min(kNominalFrame, now - _runTime) : now - _runTime;
    _resumed = false;
    _runTime = now;
    _utcMs = SystemUtcMs();
    ++_frames;
}

double RealClock::Now() const { return (SteadyNs() - _startNs) * 1e-9; }

int32_t RealClock::LocalOffsetSeconds(int64_t utcMs) const { return TimeZone::Device().OffsetAt(utcMs); }

VirtualClock::VirtualClock(int64_t utcStartMs, int32_t offsetSeconds)
    : _utcBaseMs(utcStartMs), _zone(TimeZone::Fixed(offsetSeconds)) {}

void VirtualClock::BeginFrame() {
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
    _utcBaseRun = _runTime;
}

ReplayClock::ReplayClock(int64_t utcStartMs, int32_t offsetSeconds) {
    _now.utcMs = _next.utcMs = utcStartMs;
    _now.offsetSeconds = _next.offsetSeconds = offsetSeconds;
}

void ReplayClock::BeginFrame() {
    _now = _next;
    ++_frames;
}

}  // namespace pm
