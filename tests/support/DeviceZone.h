#pragma once
// Puts the device in a named time zone (the TZ variable) while it lives, and answers local midnights there.
#include <cstdint>
#include <string>

namespace pm::test {

class DeviceZone {
public:
    explicit DeviceZone(const std::string& name);
    ~DeviceZone();
    DeviceZone(const DeviceZone&) = delete;
    DeviceZone& operator=(const DeviceZone&) = delete;

    // Unix seconds of 00:00 local time on that date, in this zone.
    static int64_t LocalMidnight(int year, int month, int day);

private:
    bool _hadValue = false;
    std::string _previous;
};

}  // namespace pm::test
