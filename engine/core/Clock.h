#pragma once
// Frame time, run time since start, UTC now and the local time zone; real or virtual.
#include <cstdint>
#include <optional>

namespace pm {

// Times from a server outside 2000-01-01 to 2100-01-01 UTC (seconds) are not believed: no calendar
// feature means anything there, and their day numbers and dates would leave their types.
constexpr int64_t kEarliestPlausibleUtcSeconds = 946'684'800;
constexpr int64_t kLatestPlausibleUtcSeconds = 4'102'444'800;
constexpr bool IsPlausibleUtcSeconds(int64_t seconds) {
    return seconds >= kEarliestPlausibleUtcSeconds && seconds < kLatestPlausibleUtcSeconds;
}

// A time zone: a fixed offset, or the device's zone (the TZ variable and the system's zone data), whose
// offset depends on the moment (daylight saving, and the zone's history).
class TimeZone {
public:
    static TimeZone Fixed(int32_t offsetSeconds) { return TimeZone(offsetSeconds); }
    static TimeZone Device() { return TimeZone(std::nullopt); }
    // Seconds east of UTC in force at the given moment.
    int32_t OffsetAt(int64_t utcMs) const;

private:
    explicit TimeZone(std::optional<int32_t> fixed) : _fixed(fixed) {}
    std::optional<int32_t> _fixed;
};

class IClock {
public:
    virtual ~IClock() = default;
    // Starts a new frame: frame time and run time move on.
    virtual void BeginFrame() = 0;
    // Seconds the current frame covers.
    virtual double FrameTime() const = 0;
    // Monotonic seconds since the clock started, as of the current frame.
    virtual double RunTime() const = 0;
    virtual uint64_t FrameCount() const = 0;
    // Device wall clock, milliseconds since the Unix epoch.
    virtual int64_t UtcNowMs() const = 0;
    // Offset of the device's time zone from UTC at the given moment, seconds east of UTC.
    virtual int32_t LocalOffsetSeconds(int64_t utcMs) const = 0;
};

class RealClock final : public IClock {
public:
    RealClock();
    void BeginFrame() override;
    double FrameTime() const override { return _frameTime; }
    double RunTime() const override { return _runTime; }
    uint64_t FrameCount() const override { return _frames; }
    int64_t UtcNowMs() const override;
    int32_t LocalOffsetSeconds(int64_t utcMs) const override;

private:
    int64_t _startNs;
    double _frameTime = 0;
    double _runTime = 0;
    uint64_t _frames = 0;
};

// 1/60 s per frame; wall clock and time zone set by tests (a fixed offset unless told to use the device's
// zone). Wall time moves with run time.
class VirtualClock final : public IClock {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    explicit VirtualClock(int64_t utcStartMs = 1'767'225'600'000, int32_t offsetSeconds = 0);
    void BeginFrame() override;
    double FrameTime() const override { return _frameTime; }
    double RunTime() const override { return _runTime; }
    uint64_t FrameCount() const override { return _frames; }
    int64_t UtcNowMs() const override;
    int32_t LocalOffsetSeconds(int64_t utcMs) const override { return _zone.OffsetAt(utcMs); }

    void SetUtcNowMs(int64_t ms);
    void SetLocalOffsetSeconds(int32_t s) { _zone = TimeZone::Fixed(s); }
    void SetTimeZone(TimeZone zone) { _zone = zone; }
    // The next frame covers this many seconds instead of 1/60 (a long frame).
    void SetNextFrameTime(double seconds) { _nextFrame = seconds; }

private:
    double _frameTime = 0;
    double _runTime = 0;
    double _nextFrame = kFrameSeconds;
    uint64_t _frames = 0;
    int64_t _utcBaseMs;
    double _utcBaseRun = 0;
    TimeZone _zone;
};

}  // namespace pm
