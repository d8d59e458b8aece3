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

    // The holder's hold on a game's web client and clock. While it lives the holder uses them; when it goes
    // (the game that owns them ends) the holder forgets them and the server time it knew, so that it never
    // reads a dead clock: until the next Use, asking it fails as asking before any Use does.
    class Binding {
    public:
        Binding() = default;
        ~Binding();
        Binding(Binding&& other) noexcept;
        Binding& operator=(Binding&& other) noexcept;
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        friend class TimeHelper;
        explicit Binding(uint64_t id) : _id(id) {}
        void Release();
        uint64_t _id = 0;
    };

    // The web client, clock and time server base URL the holder uses, for as long as the binding lives; a
    // later Use takes over, and the earlier binding's end then changes nothing.
    [[nodiscard]] static Binding Use(HttpClient& http, IClock& clock, std::string baseUrl);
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
