/*
 * Runs the controller of saved settings, prop counts, first-use flags and the sign-in week against
 * a real store in a temporary folder, on virtual time. Reopen acts as a game restart: it drops the
 * controller and the store and builds both again from the same folder, so what a test reads
 * afterwards is what was saved. Server time comes either from KnowServerTime, which fills
 * TimeHelper's static cache, or from a request that is answered while Frame runs. As that cache
 * outlives a test, SetUp and TearDown both clear it.
 */
#include "game/persist/GlobalController.h"

#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "game/persist/WriteableManager.h"
#include "game/shell/Events.h"
#include "tests/support/DeviceZone.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>

namespace pm {
namespace {

constexpr int64_t kNow = 1767225600;  // 2026-01-01 08:00 in the clock's zone (UTC+8)
constexpr int64_t kDay = TimeHelper::SEC_DAY;

// Members are destroyed in reverse order, so the controller goes before its store, and the time
// binding before the clock and the HTTP client it was given.
class GlobalControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TimeHelper::Reset();
        // Bound to a port where nobody listens, so the server time stays unknown unless a test
        // supplies it.
        serverTime = TimeHelper::Use(http, clock, "http://127.0.0.1:" + std::to_string(test::UnusedPort()));
        tips = bus.Subscribe<EventTip>([this](const EventTip& tip) { tipTexts.push_back(tip.TipInfo); });
        refreshes = bus.Subscribe(EventNames::EPropNumRefresh, EventBus::kDefaultGroup,
                                  [this](const std::any&) { ++refreshCount; });
    }
    void TearDown() override { TimeHelper::Reset(); }

    // Server time as if the time server had answered `now` at the start of this run.
    void KnowServerTime(int64_t now) {
        // The current time is worked out as this stamp plus the run time less DelayLoadTimes, so
        // the run time is taken off here: 3 s into the run, (now - 3) + 3 - 0 gives now again.
        TimeHelper::GameStartStamp = now - static_cast<int64_t>(clock.RunTime());
        TimeHelper::DelayLoadTimes = 0;
    }
    // The controller goes first because it works on the store. A reference returned by an earlier
    // call dangles afterwards, so tests take the new one or go through global.
    GlobalController& Reopen() {
        global.reset();
        store = std::make_unique<WriteableManager>(dir.Path());
        EXPECT_FALSE(store->Start().Get().has_value());
        global = std::make_unique<GlobalController>(*store, bus);
        return *global;
    }
    // Reads record 1 straight from the store, past the controller's copy in memory, so it tells a
    // saved change from an unsaved one.
    nlohmann::json Stored(const char* collection) { return store->Db().Find(collection, 1).value(); }

    // The clock steps first, so that actions and timers run at the new frame's time.
    void Frame() {
        clock.BeginFrame();
        scheduler.RunActions();
        scheduler.FireTimers();
        // Virtual time runs ahead of the network: let replies in flight arrive before the next frame.
        http.Poll();
        while (http.PendingCount() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            http.Poll();
        }
    }
    // Gives up after 600 frames, about ten seconds of virtual time, so a task that never ends
    // cannot keep the loop going for ever.
    template <class T>
    T Await(Task<T> task) {
        for (int i = 0; i < 600 && !task.IsDone(); ++i) Frame();
        return task.Get();
    }
    // Reads the status of days 1 to 7 as of the given moment; the time is handed in, so no request
    // is needed.
    std::vector<ESignStaus> Week(int64_t now) {
        std::vector<ESignStaus> week;
        for (int day = 1; day <= 7; ++day) week.push_back(global->GetSignStatus(ServerTimeData{true, now}, day));
        return week;
    }

    test::TempDir dir;
    VirtualClock clock{kNow * 1000, 8 * 3600};
    FrameScheduler scheduler{clock};
    FrameScheduler::Scope scope{scheduler};
    HttpClient http;
    TimeHelper::Binding serverTime;
    EventBus bus;
    Subscription tips;
    Subscription refreshes;
    std::vector<std::string> tipTexts;
    int refreshCount = 0;
    std::unique_ptr<WriteableManager> store;
    std::unique_ptr<GlobalController> global;
};

TEST_F(GlobalControllerTest, FreshInstallHasTheDefaultsUnderTheirStoredNames) {
    // Has to come before Reopen: the controller looks for the server time as it starts, and
    // finding it known stores the login stamp without a single frame being run.
    KnowServerTime(kNow);
    GlobalController& g = Reopen();
    EXPECT_TRUE(g.IsNeedNovice());
    EXPECT_TRUE(g.Data().IsFristPP);
    EXPECT_TRUE(g.Data().IsFirstAM);
    EXPECT_TRUE(g.Data().FirstEntry);
    EXPECT_FALSE(g.Mute());
    EXPECT_FALSE(g.VibrateMute());
    EXPECT_EQ(g.ThemeId(), 1);
    EXPECT_FALSE(g.PropDoubleNumCanUse() || g.PropShuffleNumCanUse() || g.PropFilterNumCanUse() ||
                 g.PropMultipleNumCanUse() || g.PropCrashNumCanUse());
    EXPECT_EQ(g.Sign().StartSignTimeStampDays, 0);
    EXPECT_TRUE(g.Sign().SignRecords.empty());

    nlohmann::json doc = Stored("GlobalData");
    // The exact key set is compared, odd spellings included, because saved records are found again
    // by these names: a renamed field would lose its value on the next start.
    std::set<std::string> keys;
    for (auto& [key, value] : doc.items()) keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"Id", "IsFristPP", "IsFirstAM", "Mute", "VibrateMute", "ThemeId",
                                           "FirstEntry", "NonePPStep", "UseFreePPTimes", "ZeroDay",
                                           "FristLoginTimeStamp", "PropDoubleNum", "PropShuffleNum", "PropFilterNum",
                                           "PropMultipleNum", "PropCrashNum", "IsNeedNovice"}));
    EXPECT_EQ(doc["IsFristPP"], true);
    // The first start that knows the server time records it at once.
    EXPECT_EQ(doc["FristLoginTimeStamp"], kNow);
    EXPECT_EQ(Stored("SignData"), (nlohmann::json{{"Id", 1}, {"StartSignTimeStampDays", 0}, {"SignRecords", nlohmann::json::array()}}));
}

TEST_F(GlobalControllerTest, FirstLoginWaitsForTheServerWithoutBlockingAndIsKeptForGood) {
    test::LocalHttpServer server;
    server.Routes().Get("/timestamp", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"timestamp": 1767225600999})", "application/json");
    });
    server.Start();
    // Replaces the dead address from SetUp before the controller starts and asks for the time.
    serverTime = TimeHelper::Use(http, clock, server.BaseUrl());

    GlobalController& g = Reopen();
    // Still 0 right after the start, as the reply can only be taken in a frame. It then arrives in
    // milliseconds, and 1767225600999 is cut down to kNow.
    EXPECT_EQ(g.FristLoginTimeStamp(), 0);
    for (int i = 0; i < 600 && g.FristLoginTimeStamp() == 0; ++i) Frame();
    EXPECT_EQ(g.FristLoginTimeStamp(), kNow);

    // Five days on, a restart knows a later time but must keep the stamp already stored.
    KnowServerTime(kNow + 5 * kDay);
    EXPECT_EQ(Reopen().FristLoginTimeStamp(), kNow);
}

TEST_F(GlobalControllerTest, WithoutServerTimeTheFirstLoginStaysUnset) {
    GlobalController& g = Reopen();
    // Two seconds of frames let the failed request be dealt with; the stamp must keep the 0 that
    // means unset, in memory and in the store.
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(g.FristLoginTimeStamp(), 0);
    EXPECT_EQ(Stored("GlobalData")["FristLoginTimeStamp"], 0);
}

TEST_F(GlobalControllerTest, SavedChangesSurviveARestartAndPropsAnnounceThemselves) {
    GlobalController& g = Reopen();
    g.SetMute(true);
    g.SetVibrateMute(true);
    EXPECT_TRUE(g.FirstEntryGame());
    EXPECT_FALSE(g.FirstEntryGame());
    g.HasNovice();
    g.OpenPropCrash();
    g.SaveFristLoginTimeStamp(1234);
    // Of the calls so far only OpenPropCrash changes a prop count, hence one refresh event.
    EXPECT_EQ(refreshCount, 1);
    g.UsePropCrash();
    // These four props were never opened. A use takes one off without stopping at zero, so 0
    // becomes -1 and is stored so, while the crash prop goes from 1 back to 0. Each of the five
    // uses announces itself, which brings the count from 1 to 6.
    g.UsePropDouble();
    g.UsePropShuffle();
    g.UsePropFilter();
    g.UsePropMultiple();
    EXPECT_EQ(refreshCount, 6);

    GlobalController& again = Reopen();
    EXPECT_TRUE(again.Mute());
    EXPECT_TRUE(again.VibrateMute());
    EXPECT_FALSE(again.FirstEntryGame());
    EXPECT_FALSE(again.IsNeedNovice());
    EXPECT_FALSE(again.PropCrashNumCanUse());
    EXPECT_EQ(again.FristLoginTimeStamp(), 1234);
    EXPECT_EQ(again.Data().PropDoubleNum, -1);
    EXPECT_EQ(again.Data().PropMultipleNum, -1);
}

TEST_F(GlobalControllerTest, ThemeCyclesBetweenOneAndTwo) {
    GlobalController& g = Reopen();
    g.ChangeTheme();
    EXPECT_EQ(g.ThemeId(), 2);
    g.ChangeTheme();
    EXPECT_EQ(g.ThemeId(), 1);

    nlohmann::json doc = Stored("GlobalData");
    // A theme outside the cycle is written behind the controller's back. It loads unchanged, and
    // the next change leads back to 1, not on to 6.
    doc["ThemeId"] = 5;
    ASSERT_TRUE(store->Db().Update("GlobalData", doc));
    GlobalController& again = Reopen();
    EXPECT_EQ(again.ThemeId(), 5);
    again.ChangeTheme();
    EXPECT_EQ(again.ThemeId(), 1);
    EXPECT_EQ(Stored("GlobalData")["ThemeId"], 1);
}

TEST_F(GlobalControllerTest, NonePPStepAnswersTrueFromTheThirdMoveUntilCleared) {
    GlobalController& g = Reopen();
    Log::Capture log;
    std::vector<bool> answers;
    // The counter goes up before it is compared, so calls one and two answer false at 1 and 2, and
    // the third answers true at 3. It keeps counting past the limit and is saved on the way, which
    // is why the restart below reads 5.
    for (int i = 0; i < 5; ++i) answers.push_back(g.AddNonePPStep());
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true, true, true}));
    EXPECT_TRUE(log.Contains(" _globalData.NonePPStep:3"));
    EXPECT_TRUE(g.CheckNonePPStep());
    EXPECT_EQ(Reopen().Data().NonePPStep, 5);

    // The Reopen just above destroyed the object behind g, so the test goes on through global.
    global->ClearPPStep();
    EXPECT_FALSE(global->CheckNonePPStep());
    EXPECT_FALSE(global->AddNonePPStep());
    EXPECT_EQ(Reopen().Data().NonePPStep, 1);
}

TEST_F(GlobalControllerTest, FreePayPalUsesAreTwoOverTheInstall) {
    // The count of uses is stored, so the two restarts do not renew it: one use in each of the
    // first two runs, then a refusal in the same run and again after another restart.
    EXPECT_TRUE(Reopen().CheckFreeTimesAndUse());
    EXPECT_TRUE(Reopen().CheckFreeTimesAndUse());
    EXPECT_FALSE(global->CheckFreeTimesAndUse());
    EXPECT_FALSE(Reopen().CheckFreeTimesAndUse());
}

TEST_F(GlobalControllerTest, FirstRewardFlagsClearInMemoryUntilTheNextSave) {
    GlobalController& g = Reopen();
    EXPECT_TRUE(g.CheckIsFristPP());
    EXPECT_FALSE(g.CheckIsFristPP());
    EXPECT_TRUE(g.CheckIsFirstAM());
    EXPECT_FALSE(g.CheckIsFirstAM());

    // Checking a flag clears it in memory without saving, so this restart finds it set again.
    GlobalController& restarted = Reopen();
    EXPECT_TRUE(restarted.CheckIsFristPP());
    // Saving the step count writes the whole record and carries the cleared IsFristPP with it.
    // IsFirstAM was not checked in this run, so it is saved as still true.
    restarted.AddNonePPStep();
    EXPECT_FALSE(Reopen().CheckIsFristPP());
    EXPECT_TRUE(global->CheckIsFirstAM());
}

TEST_F(GlobalControllerTest, SignInWeek) {
    using enum ESignStaus;
    KnowServerTime(kNow);
    GlobalController& g = Reopen();
    const int32_t d = TimeHelper::TimeStampToDays(kNow);

    // The first check starts the week: it stores today's day number as the start and answers true
    // because day 1 is not signed yet.
    EXPECT_TRUE(Await(g.CheckFocePopSign()));
    EXPECT_EQ(g.Sign().StartSignTimeStampDays, d);
    EXPECT_EQ(Week(kNow), (std::vector<ESignStaus>{ESignToday, ESignCannt, ESignCannt, ESignCannt, ESignCannt,
                                                   ESignCannt, ESignCannt}));
    g.SureSignIn(1);

    // Two days later day 1 is signed, day 2 was missed and day 3 is today, which is still open, so
    // the check answers true once more.
    const int64_t later = kNow + 2 * kDay;
    KnowServerTime(later);
    EXPECT_EQ(Week(later), (std::vector<ESignStaus>{ESignSuc, ESignFail, ESignToday, ESignCannt, ESignCannt,
                                                    ESignCannt, ESignCannt}));
    EXPECT_TRUE(Await(g.CheckFocePopSign()));

    // A missed day can still be signed. The stored number comes from the start day and not from
    // the clock: days 2 and 3 give d + 1 and d + 2. Signing day 3 twice adds one record.
    g.SureSignIn(2);
    g.SureSignIn(3);
    g.SureSignIn(3);
    EXPECT_FALSE(Await(g.CheckFocePopSign()));
    EXPECT_FALSE(g.CheckSignIsComplete());
    EXPECT_TRUE(tipTexts.empty());

    GlobalController& again = Reopen();
    EXPECT_EQ(again.Sign().SignRecords, (std::vector<int32_t>{d, d + 1, d + 2}));
    EXPECT_EQ(again.Sign().StartSignTimeStampDays, d);
}

// The sign-in day turns at local midnight, also where the zone's offset today is not its 1970 one.
class SignInDayInZone : public GlobalControllerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SignInDayInZone, TurnsAtLocalMidnight) {
    using enum ESignStaus;
    test::DeviceZone zone(GetParam());
    clock.SetTimeZone(TimeZone::Device());
    const int64_t midnight = test::DeviceZone::LocalMidnight(2026, 1, 16);
    // The week starts at 21:00 on 15 January, so that 16 January is its day 2.
    KnowServerTime(midnight - 3 * 3600);
    GlobalController& g = Reopen();
    ASSERT_TRUE(Await(g.CheckFocePopSign()));
    g.SureSignIn(1);
    // The probes reach an hour to either side because a wrong offset shifts the turn by that much:
    // with its 1970 offset of UTC+1, London would already count 23:00 as the next day.
    for (int64_t before : {int64_t{60 * 60}, int64_t{30 * 60}, int64_t{60}})
        EXPECT_EQ(g.GetSignStatus(ServerTimeData{true, midnight - before}, 2), ESignCannt) << before << " s before";
    for (int64_t after : {int64_t{0}, int64_t{30 * 60}, int64_t{60 * 60}})
        EXPECT_EQ(g.GetSignStatus(ServerTimeData{true, midnight + after}, 2), ESignToday) << after << " s after";
}

// Kolkata's offset of five and a half hours would show up any rounding to whole hours.
INSTANTIATE_TEST_SUITE_P(Zones, SignInDayInZone,
                         ::testing::Values("Europe/London", "Asia/Singapore", "America/Sao_Paulo", "Asia/Kolkata",
                                           "America/New_York", "Australia/Lord_Howe"));

TEST_F(GlobalControllerTest, AllSevenDaysSignedCompleteTheWeek) {
    KnowServerTime(kNow);
    GlobalController& g = Reopen();
    ASSERT_TRUE(Await(g.CheckFocePopSign()));
    // SureSignIn goes by the day it is given, so the whole week can be signed without moving the
    // clock. Six records are not enough; the seventh completes it.
    for (int day = 1; day <= 6; ++day) g.SureSignIn(day);
    EXPECT_FALSE(g.CheckSignIsComplete());
    g.SureSignIn(7);
    EXPECT_TRUE(g.CheckSignIsComplete());
}

TEST_F(GlobalControllerTest, WithoutServerTimeNoDayCanBeSignedAndTheTipIsShown) {
    GlobalController& g = Reopen();
    // An empty ServerTimeData means the time is unknown. Each query then answers ESignCannt and
    // raises its own tip, seven in all.
    for (int day = 1; day <= 7; ++day) EXPECT_EQ(g.GetSignStatus(ServerTimeData{}, day), ESignStaus::ESignCannt);
    EXPECT_EQ(tipTexts, std::vector<std::string>(7, "Server time is loading"));

    // The request fails, so the check adds an eighth tip and must not start a week: the start day
    // stays 0.
    EXPECT_FALSE(Await(g.CheckFocePopSign()));
    EXPECT_EQ(tipTexts.size(), 8u);
    EXPECT_EQ(g.Sign().StartSignTimeStampDays, 0);
}

}  // namespace
}  // namespace pm
