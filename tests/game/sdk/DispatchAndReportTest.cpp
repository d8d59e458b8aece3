/*
 * Checks two pieces that depend on the frame loop, each driven by hand with a virtual clock and a
 * FrameScheduler. Work posted to the dispatcher is queued from any thread and drained when the
 * scheduler runs its actions. The reporter writes its items through the analytics log, and the
 * test reads them back from the file after ten simulated minutes.
 */
#include "game/sdk/MainThreadDispatcher.h"
#include "game/sdk/OstrelReporter.h"
#include "tests/game/sdk/SdkWorld.h"

#include <gtest/gtest.h>

#include <thread>

namespace pm {
namespace {

TEST(MainThreadDispatcher, RunsWorkFromAnyThreadOnTheMainThreadInALaterFrame) {
    VirtualClock clock;
    FrameScheduler scheduler(clock);
    MainThreadDispatcher dispatcher(scheduler);
    std::vector<std::pair<int, std::thread::id>> ran;
    std::thread other([&] { dispatcher.Post([&] { ran.emplace_back(1, std::this_thread::get_id()); }); });
    // Joining before the next post fixes the queue order, so the expected 1, 2 does not depend on
    // thread timing.
    other.join();
    dispatcher.Post([&] {
        ran.emplace_back(2, std::this_thread::get_id());
        dispatcher.Post([&] { ran.emplace_back(3, std::this_thread::get_id()); });
    });
    // Posting only queues: even a call made on the main thread does not run its work inline.
    EXPECT_TRUE(ran.empty());

    // Earlier than every other action: the game's own actions of the frame see the callbacks.
    size_t seenByAction = 99;
    // The start value 99 is a count the test cannot reach, so an action that was skipped would
    // show up.
    scheduler.AddAction(-1'000'000, [&] { seenByAction = ran.size(); });
    clock.BeginFrame();
    scheduler.RunActions();
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(seenByAction, 2u);
    EXPECT_EQ(ran[0].first, 1);
    EXPECT_EQ(ran[1].first, 2);
    for (auto& r : ran) EXPECT_EQ(r.second, std::this_thread::get_id());
    EXPECT_EQ(dispatcher.PendingCount(), 1u) << "work posted while draining waits for the next frame";
    clock.BeginFrame();
    scheduler.RunActions();
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[2].first, 3);
}

TEST(OstrelReporter, ReportsTheStartThenAHeartbeatEveryMinuteOfRunTime) {
    VirtualClock clock;
    FrameScheduler scheduler(clock);
    test::TempDir dir;
    AnalyticsLog analytics(dir.Path(), clock);
    OstrelReporter reporter(analytics, clock, scheduler);
    reporter.Start();
    // Ten minutes of frames; beats keep to the minute without drifting.
    while (clock.RunTime() < 605) {
        clock.BeginFrame();
        scheduler.RunActions();
        scheduler.FireTimers();
    }
    std::vector<nlohmann::json> items;
    std::ifstream in(analytics.Path());
    for (std::string line; std::getline(in, line);) items.push_back(nlohmann::json::parse(line)["item"]);
    // The loop stops just past 605 s, so the beats at 60, 120 and so on to 600 s make ten, plus
    // the start item.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[0]["ev"], "game_start");
    int64_t start = test::SdkWorld::Ts(items[0]);
    for (size_t i = 1; i < items.size(); ++i) {
        EXPECT_EQ(items[i]["ev"], "heartbeat");
        EXPECT_EQ(items[i]["value"], "{}");
        // Each beat is measured from the start, not from the beat before, so small delays that add
        // up would show: beat 10 must lie within 20 ms of 600,000.
        EXPECT_NEAR(test::SdkWorld::Ts(items[i]) - start, 60'000.0 * i, 20) << "beat " << i;
        EXPECT_EQ(items[i]["logIndex"].get<int64_t>(), items[i - 1]["logIndex"].get<int64_t>() + 1);
    }
}

}  // namespace
}  // namespace pm
