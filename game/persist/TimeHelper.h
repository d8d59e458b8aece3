#pragma once
// Server time for every calendar feature: fetched once per run, then advanced on the run-time clock.
#include "engine/core/Clock.h"
#include "engine/core/Task.h"
#include "engine/io/HttpClient.h"

#include <cstdint>
#include <string>

namespace pm {

struct ServerTimeData {
    bool IsLoadSuc = false;
    int64_t UnixSecTimeStamp = 0;
};

class TimeHelper {
public:
    static constexpr int64_t SEC_DAY = 86400;
    static constexpr int64_t SEC_H = 3600;
    static constexpr int64_t SEC_M = 60;

    // The web client, clock and time server base URL the holder uses; set at start-up.
    static void Use(HttpClient& http, IClock& clock, std::string baseUrl);
    // Forgets the known server time, as a new run would.
    static void Reset();

    static Task<ServerTimeData> LodingServerTime();
    // The same wait for callers that only need to know whether the time came: a failure to ask is logged and
    // answered as no server time; a cancelled wait still ends the caller.
    static Task<ServerTimeData> AskServerTime();
    // Local calendar day number (days since 0001-01-01) under the offset in force at that moment.
    static int32_t TimeStampToDays(int64_t unixSecTimeStamp);
    static std::string FormatSecToH(int64_t sec);

    static int64_t GameStartStamp;
    static int64_t DelayLoadTimes;

    // The current server moment and day starts; seconds when `tenBits`, else milliseconds.
    static int64_t Now(bool tenBits);
    static int64_t TodayStart(bool local, bool tenBits);
    static int64_t TomorrowStart(bool local, bool tenBits);

private:
    static int64_t RunSeconds();
};

}  // namespace pm
