/*
 * Keeps one server time for the whole program and works out calendar days from it. Use stores the
 * web client, clock and base URL in file-level state and returns a Binding; releasing the one in
 * force clears them again. LodingServerTime asks the server until a reply is accepted, and keeps
 * that reply with the run time at which it came. From then on Now and the day starts add the run
 * time passed since; before that, Now falls back to the clock's own UTC time.
 */
#include "game/persist/TimeHelper.h"

#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

namespace pm {
namespace {

HttpClient* g_http = nullptr;
IClock* g_clock = nullptr;
std::string g_baseUrl;
// The binding in force; 0 for none.
uint64_t g_binding = 0;
uint64_t g_lastBinding = 0;

// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t kDaysBeforeEpoch = 719162;

// Rounds towards minus infinity, where C++ division rounds towards zero: FloorDiv(-1, 86400) is
// -1, not 0, so a moment just before the epoch falls in the day before.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

IClock& Clock() {
    if (!g_clock) throw std::logic_error("TimeHelper used without a clock (before TimeHelper::Use or after its game)");
    return *g_clock;
}

}  // namespace

int64_t TimeHelper::GameStartStamp = 0;
int64_t TimeHelper::DelayLoadTimes = 0;

TimeHelper::Binding TimeHelper::Use(HttpClient& http, IClock& clock, std::string baseUrl) {
    g_http = &http;
    g_clock = &clock;
    g_baseUrl = std::move(baseUrl);
    g_binding = ++g_lastBinding;
    return Binding(g_binding);
}

TimeHelper::Binding::~Binding() { Release(); }

TimeHelper::Binding::Binding(Binding&& other) noexcept : _id(std::exchange(other._id, 0)) {}

TimeHelper::Binding& TimeHelper::Binding::operator=(Binding&& other) noexcept {
    if (this != &other) {
        // When the right side comes from Use, its new id is already in force, so the old id fails
        // the test in Release and the new client and clock stay.
        Release();
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

void TimeHelper::Binding::Release() {
    const uint64_t id = std::exchange(_id, 0);
    if (id == 0 || id != g_binding) return;
    g_binding = 0;
    g_http = nullptr;
    g_clock = nullptr;
    g_baseUrl.clear();
    TimeHelper::Reset();
}

void TimeHelper::Reset() {
    GameStartStamp = 0;
    DelayLoadTimes = 0;
}

int64_t TimeHelper::RunSeconds() { return static_cast<int64_t>(Clock().RunTime()); }

Task<ServerTimeData> TimeHelper::LodingServerTime() {
    if (GameStartStamp != 0) co_return ServerTimeData{true, GameStartStamp + RunSeconds() - DelayLoadTimes};
    if (!g_http) throw std::logic_error("TimeHelper used without a web client (before TimeHelper::Use or after its game)");
    auto request = g_http->Get(g_baseUrl + "/timestamp");
    while (!request->IsDone() && request->Error().empty()) co_await Delay(500);
    if (!request->Error().empty()) co_return ServerTimeData{};
    // Run time at the reply, paired with the server seconds stored below. If 1700000000 arrives at
    // run second 12, then at run second 72 the time is 1700000000 + 72 - 12 = 1700000060.
    DelayLoadTimes = RunSeconds();
    // A reply that is not the expected JSON means no server time, never an exception in every caller.
    try {
        auto body = nlohmann::json::parse(request->Body());
        int64_t ms = body.at("timestamp").get<int64_t>();
        auto seconds = static_cast<int64_t>(std::trunc(ms * 0.001));
        if (!IsPlausibleUtcSeconds(seconds))
            throw std::out_of_range("\"timestamp\" " + std::to_string(ms) + " is not a plausible time");
        // Set only by an accepted reply; after a refused one it stays 0, so the next call asks the
        // server again.
        GameStartStamp = seconds;
    } catch (const std::exception& e) {
        Log::Error("TimeHelper: server time reply is not valid: {}", e.what());
        co_return ServerTimeData{};
    }
    co_return ServerTimeData{true, GameStartStamp};
}

Task<ServerTimeData> TimeHelper::AskServerTime() {
    ServerTimeData time;
    try {
        auto request = LodingServerTime();
        time = co_await request;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        Log::Error("TimeHelper: server time unavailable: {}", e.what());
    }
    co_return time;
}

int32_t TimeHelper::TimeStampToDays(int64_t unixSecTimeStamp) {
    // The offset in force at that moment, not the zone's 1970 one: where they differ (London kept
    // UTC+1 all through 1970) the day would change an hour or half an hour away from local midnight.
    int64_t offset = Clock().LocalOffsetSeconds(unixSecTimeStamp * 1000);
    return static_cast<int32_t>(FloorDiv(unixSecTimeStamp + offset, SEC_DAY) + kDaysBeforeEpoch);
}

// Up to and including one hour the result has minutes and seconds, so 3600 gives "60m 0s". Above
// that, a rest under a minute is dropped: 3630 gives "1h", 3725 gives "1h 2m 5s".
std::string TimeHelper::FormatSecToH(int64_t sec) {
    if (sec <= SEC_H) return std::to_string(sec / SEC_M) + "m " + std::to_string(sec % SEC_M) + "s";
    int64_t h = sec / SEC_H, r = sec % SEC_H;
    if (r < SEC_M) return std::to_string(h) + "h";
    return std::to_string(h) + "h " + std::to_string(r / SEC_M) + "m " + std::to_string(r % SEC_M) + "s";
}

int64_t TimeHelper::Now(bool tenBits) {
    int64_t sec = GameStartStamp != 0 ? GameStartStamp + RunSeconds() - DelayLoadTimes : Clock().UtcNowMs() / 1000;
    return tenBits ? sec : sec * 1000;
}

int64_t TimeHelper::TodayStart(bool local, bool tenBits) {
    int64_t now = Now(true);
    int64_t offset = local ? Clock().LocalOffsetSeconds(now * 1000) : 0;
    // Shifts to local time, floors to midnight and shifts back: 100000 with offset 7200 gives
    // 107200, floored to 86400, which is 79200 in UTC.
    int64_t start = FloorDiv(now + offset, SEC_DAY) * SEC_DAY - offset;
    return tenBits ? start : start * 1000;
}

int64_t TimeHelper::TomorrowStart(bool local, bool tenBits) {
    int64_t start = TodayStart(local, true) + SEC_DAY;
    return tenBits ? start : start * 1000;
}

}  // namespace pm
