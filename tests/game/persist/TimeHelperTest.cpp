/*
 * Checks how TimeHelper gets the server time, keeps it and turns it into day numbers and labels. A
 * first request fills the static GameStartStamp and DelayLoadTimes; later calls are answered from
 * these and the run-time clock. The holder reads a clock and an HTTP client it was lent through
 * Use, and the Binding that Use returns has to stay alive as long as they are needed. The fixture
 * answers over a local HTTP server while virtual time moves frame by frame; the day, label and
 * binding tests do without frames.
 */
#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "game/persist/TimeHelper.h"
#include "tests/support/LocalHttpServer.h"

#include "tests/support/DeviceZone.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace pm;

namespace {

// The binding is declared after the clock and the HTTP client, so it ends before either of them is
// gone.
struct TimeFixture : ::testing::Test {
    VirtualClock clock{0, 8 * 3600};
    FrameScheduler scheduler{clock};
    FrameScheduler::Scope scope{scheduler};
    HttpClient http;
    TimeHelper::Binding serverTime;
    test::LocalHttpServer server;
    // Atomic because the handler counts on the server's thread while the test reads. The body
    // needs no lock as long as it is changed between requests, since Frame waits until no reply is
    // pending.
    std::atomic<int> requests{0};
    std::string body = R"({"timestamp": 1767225600123})";

    void SetUp() override {
        server.Routes().Get("/timestamp", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content(body, "application/json");
        });
        server.Start();
        // Clears what an earlier test may have left in the static members before this one binds
        // its own clock.
        TimeHelper::Reset();
        serverTime = TimeHelper::Use(http, clock, server.BaseUrl());
    }
    void TearDown() override { TimeHelper::Reset(); }

    void Frame() {
        clock.BeginFrame();
        scheduler.RunActions();
        scheduler.FireTimers();
        // On virtual time the network must look instant: wait (in real time) for replies in flight.
        http.Poll();
        while (http.PendingCount() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            http.Poll();
        }
    }
    // Runs frames until the task ends (or a minute of virtual time has passed).
    ServerTimeData Await(Task<ServerTimeData> t) {
        for (int i = 0; i < 3600 && !t.IsDone(); ++i) Frame();
        return t.Get();
    }
    // Stops at the first frame at or past the given time, so it can overshoot by less than a
    // frame.
    void RunUntil(double runTime) {
        while (clock.RunTime() < runTime) Frame();
    }
};

}  // namespace

TEST_F(TimeFixture, FirstAnswerIsCachedAgainstTheRunTimeClock) {
    RunUntil(2.2);  // the reply is taken at the next 500 ms poll: run time 2.7 s
    auto first = Await(TimeHelper::LodingServerTime());
    ASSERT_TRUE(first.IsLoadSuc);
    // The reply's 1767225600123 ms lose their fraction. DelayLoadTimes keeps the whole seconds of
    // run time at which the reply was taken, 2 of 2.7.
    EXPECT_EQ(first.UnixSecTimeStamp, 1767225600);
    EXPECT_EQ(TimeHelper::GameStartStamp, 1767225600);
    EXPECT_EQ(TimeHelper::DelayLoadTimes, 2);

    // At run time 65.9 s the cache gives the stamp plus 65 less 2, so 63 s later, which fits the
    // 63.2 s that have passed since the reply at 2.7 s.
    RunUntil(65.9);
    auto later = TimeHelper::LodingServerTime();
    ASSERT_TRUE(later.IsDone());  // answered from the cache, no request
    EXPECT_EQ(later.Get().UnixSecTimeStamp, 1767225600 + 63);
    EXPECT_EQ(requests.load(), 1);
}

TEST_F(TimeFixture, OfflineAnswersFalseThenALaterCallSucceeds) {
    serverTime = TimeHelper::Use(http, clock, "http://127.0.0.1:" + std::to_string(test::UnusedPort()));
    // A failure leaves the stamp at 0 and so is not cached; the call further down sends a new
    // request.
    auto offline = Await(TimeHelper::LodingServerTime());
    EXPECT_FALSE(offline.IsLoadSuc);
    EXPECT_EQ(offline.UnixSecTimeStamp, 0);
    EXPECT_EQ(TimeHelper::GameStartStamp, 0);

    // The new binding is made before the assignment lets go of the old one, so the end of the old
    // one must not undo the new.
    serverTime = TimeHelper::Use(http, clock, server.BaseUrl());
    EXPECT_TRUE(Await(TimeHelper::LodingServerTime()).IsLoadSuc);
}

TEST_F(TimeFixture, ReplyThatIsNotTheExpectedJsonIsAFailureNotAnException) {
    Log::Capture log;
    // Three ways to fail: text that does not parse, an object without the field, and a field that
    // is not a number. None of them sets the stamp, so each round asks the server again.
    for (std::string bad : {"not json", R"({"time": 5})", R"({"timestamp": "soon"})"}) {
        body = bad;
        auto answer = Await(TimeHelper::LodingServerTime());
        EXPECT_FALSE(answer.IsLoadSuc) << bad;
        EXPECT_EQ(TimeHelper::GameStartStamp, 0) << bad;
    }
    EXPECT_TRUE(log.ContainsError("server time reply is not valid"));
}

TEST_F(TimeFixture, ServerTimesOutsideAPlausibleRangeAreRefused) {
    struct Case {
        std::string timestamp;
        bool taken;
    };
    // The lower bound is taken and the upper one is not: 946684800000 ms, the start of 2000 in
    // UTC, passes, and 4102444800000 ms, the start of 2100, is refused. The second value does not
    // even fit a signed 64-bit integer.
    const Case cases[] = {
        {"9223372036854775807", false}, {"18446744073709551615", false}, {"-1", false},
        {"0", false},                   {"946684799999", false},         {"4102444800000", false},
        {"946684800000", true},         {"4102444799999", true},
    };
    for (const auto& c : cases) {
        // Without this an accepted time would answer the next case from the cache. The binding
        // survives Reset, so the server can still be asked.
        TimeHelper::Reset();
        body = R"({"timestamp": )" + c.timestamp + "}";
        auto answer = Await(TimeHelper::LodingServerTime());
        EXPECT_EQ(answer.IsLoadSuc, c.taken) << c.timestamp;
        if (c.taken) {
            EXPECT_EQ(answer.UnixSecTimeStamp, std::stoll(c.timestamp) / 1000) << c.timestamp;
        } else {
            EXPECT_EQ(TimeHelper::GameStartStamp, 0) << c.timestamp;
        }
    }
}

TEST(TimeHelperDays, DayNumbersChangeAtLocalMidnight) {
    VirtualClock clock(0, 8 * 3600);  // UTC+8
    HttpClient http;
    // The day count needs the bound clock for its zone. The binding has to be kept in a variable,
    // as a temporary would end it on this very line.
    auto serverTime = TimeHelper::Use(http, clock, "http://127.0.0.1:1");
    // 2026-01-01 00:00 local is 2025-12-31 16:00 UTC.
    int64_t localMidnight = 1767225600 - 8 * 3600;
    // One second is enough to change the day at local midnight, which is 16:00 in UTC; the second
    // check shows that the last second, 86399, still belongs to the same day.
    EXPECT_EQ(TimeHelper::TimeStampToDays(localMidnight) - TimeHelper::TimeStampToDays(localMidnight - 1), 1);
    EXPECT_EQ(TimeHelper::TimeStampToDays(localMidnight + 86399), TimeHelper::TimeStampToDays(localMidnight));
    EXPECT_EQ(TimeHelper::TimeStampToDays(localMidnight + 86400) - TimeHelper::TimeStampToDays(localMidnight), 1);
    // 1970-01-01 00:00 local is day 719162 counted from 0001-01-01.
    EXPECT_EQ(TimeHelper::TimeStampToDays(-8 * 3600), 719162);
}

// Zones whose offset today differs from their 1970 one (London kept UTC+1 all 1970, Singapore was UTC+7:30,
// New York's summer time), and zones whose offset has not changed.
TEST(TimeHelperDays, DayNumbersChangeAtLocalMidnightInTheZoneInForceThen) {
    struct Case {
        const char* zone;
        int year, month, day;
    };
    for (const Case& c : {Case{"Europe/London", 2026, 1, 15}, Case{"Europe/London", 2026, 7, 15},
                          Case{"Asia/Singapore", 2026, 3, 10}, Case{"America/Sao_Paulo", 2026, 1, 15},
                          Case{"Asia/Kolkata", 2026, 5, 1}, Case{"America/New_York", 2026, 7, 4},
                          Case{"America/New_York", 2026, 3, 9}, Case{"Australia/Lord_Howe", 2026, 1, 10}}) {
        // Has to be set before TimeZone::Device() is read below.
        test::DeviceZone zone(c.zone);
        VirtualClock clock;
        clock.SetTimeZone(TimeZone::Device());
        HttpClient http;
        auto serverTime = TimeHelper::Use(http, clock, "http://127.0.0.1:1");
        const int64_t midnight = test::DeviceZone::LocalMidnight(c.year, c.month, c.day);
        // For New York on 9 March this is the midnight before the clocks go forward, only 82800 s
        // earlier, so taking off 86400 s would miss it. For Kolkata on 1 May the day passed is 0,
        // which has to come out as 30 April.
        const int64_t dayBefore = test::DeviceZone::LocalMidnight(c.year, c.month, c.day - 1);
        const int32_t today = TimeHelper::TimeStampToDays(midnight);
        // Steps of 30 and 60 minutes catch an offset that is wrong by half an hour or an hour.
        for (int64_t before : {int64_t{1}, int64_t{30 * 60}, int64_t{60 * 60}})
            EXPECT_EQ(TimeHelper::TimeStampToDays(midnight - before), today - 1) << c.zone << " -" << before << " s";
        for (int64_t after : {int64_t{0}, int64_t{30 * 60}, int64_t{60 * 60}})
            EXPECT_EQ(TimeHelper::TimeStampToDays(midnight + after), today) << c.zone << " +" << after << " s";
        // A day of 23 or 25 hours (a daylight-saving switch) still counts as one day.
        EXPECT_EQ(TimeHelper::TimeStampToDays(dayBefore), today - 1) << c.zone;
    }
}

TEST(TimeHelperFormat, CountDownLabels) {
    struct Case {
        int64_t sec;
        const char* text;
    };
    // At exactly 3600 s the label still counts in minutes; the longer times here start with hours.
    // Without a full minute after the hour the seconds are dropped, so 3659 gives 1h, while 3660
    // shows all three parts. 7384 is 2 * 3600 + 3 * 60 + 4.
    for (auto c : {Case{59, "0m 59s"}, Case{3600, "60m 0s"}, Case{3630, "1h"}, Case{7384, "2h 3m 4s"}, Case{0, "0m 0s"},
                   Case{3659, "1h"}, Case{3660, "1h 1m 0s"}})
        EXPECT_EQ(TimeHelper::FormatSecToH(c.sec), c.text) << c.sec;
}

// Two games one after the other in one process: once a game's clock is gone the holder no longer reads it, forgets
// the server time it knew, and the next game's binding is not undone by the end of an earlier one.
TEST(TimeHelperBinding, AGameThatEndedLeavesNoClockBehind) {
    HttpClient http;
    // The second round starts from whatever the first one left in the static holder.
    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        {
            // Destroyed after the binding below it, so the holder lets go of the clock while the
            // clock still exists.
            auto clock = std::make_unique<VirtualClock>(int64_t{1767225600} * 1000, 0);
            auto serverTime = TimeHelper::Use(http, *clock, "http://127.0.0.1:1");
            TimeHelper::GameStartStamp = 1767225600;
            EXPECT_EQ(TimeHelper::Now(true), 1767225600);
        }
        // The end of the binding clears the stamp, and functions that need a clock throw from here
        // on.
        EXPECT_EQ(TimeHelper::GameStartStamp, 0);
        EXPECT_THROW(TimeHelper::Now(true), std::logic_error);
        EXPECT_THROW(TimeHelper::TimeStampToDays(1767225600), std::logic_error);
        Log::Capture log;
        // Asking without a binding does not throw: the task is done at once, answers false and
        // logs an error.
        auto asked = TimeHelper::AskServerTime();
        ASSERT_TRUE(asked.IsDone());
        EXPECT_FALSE(asked.Get().IsLoadSuc);
        EXPECT_TRUE(log.ContainsError("server time unavailable"));
    }

    VirtualClock first(0, 0), second(int64_t{1767225600} * 1000, 0);
    // Held by pointer so that it can be ended while the later binding is alive. The clocks start
    // at different times, so the value of Now shows which of them is bound.
    auto earlier = std::make_unique<TimeHelper::Binding>(TimeHelper::Use(http, first, "http://127.0.0.1:1"));
    auto later = TimeHelper::Use(http, second, "http://127.0.0.1:1");
    earlier.reset();
    EXPECT_EQ(TimeHelper::Now(true), 1767225600);
}
