/*
 * Overrides TZ for the whole process and later restores it, telling an unset variable from an
 * empty one; each change needs tzset to reach the C library.
 */
#include "tests/support/DeviceZone.h"

#include <cstdlib>
#include <ctime>

namespace pm::test {

DeviceZone::DeviceZone(const std::string& name) {
    if (const char* previous = std::getenv("TZ")) {
        _hadValue = true;
        _previous = previous;
    }
    setenv("TZ", name.c_str(), 1);
    tzset();
}

DeviceZone::~DeviceZone() {
    if (_hadValue) setenv("TZ", _previous.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

int64_t DeviceZone::LocalMidnight(int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    // Negative lets mktime decide whether daylight saving applies on that date.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

}  // namespace pm::test
