/*
 * Follows rewarded adverts through the whole SDK: load, retry after failure, show, close and the
 * next load. Tests steer the simulator by queuing failures or early closes before the step that
 * uses them, then run virtual frames and look at two outputs, the calls a game listener receives
 * and the items in the analytics log. Calls to the game pass through the main-thread dispatcher,
 * so they are seen one frame after the event, not inside ShowReward. Log times show the length of
 * the waits between loads.
 */
#include "game/sdk/OstrelListeners.h"
#include "tests/game/sdk/SdkWorld.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <thread>

namespace pm {
namespace {

using test::SdkWorld;
using test::TestAds;

// One call to the game's listener; code is filled only for a play failure and isReward only for a
// close.
struct RewardCall {
    std::string what;
    std::string unitId;
    int code = 0;
    bool isReward = false;
    std::thread::id thread;
};

// Needs no lock, as the calls are expected on the main thread; the thread id is kept so that a
// test can prove it.
struct RecordingRewardListener : OstrelRewardedVideoListener {
    std::vector<RewardCall> calls;
    void onRewardedVideoAdPlayStart(const std::string& unitId, const OstrelCallbackInfo&) override {
        calls.push_back({"start", unitId, 0, false, std::this_thread::get_id()});
    }
    void onRewardedVideoAdPlayFail(const std::string& unitId, int code, const OstrelCallbackInfo&) override {
        calls.push_back({"fail", unitId, code, false, std::this_thread::get_id()});
    }
    void onRewardedVideoAdPlayClosed(const std::string& unitId, const OstrelCallbackInfo&, bool isReward) override {
        calls.push_back({"closed", unitId, 0, isReward, std::this_thread::get_id()});
    }
    void onRewardedVideoAdPlayClicked(const std::string& unitId, const OstrelCallbackInfo&) override {
        calls.push_back({"clicked", unitId, 0, false, std::this_thread::get_id()});
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto& c : calls) names.push_back(c.what);
        return names;
    }
};

class RewardedAdTest : public ::testing::Test {
protected:
    // The loader is static and would otherwise change the configuration of later tests, through a
    // lambda whose captured references are gone by then.
    void TearDown() override { OstrelConfig::configLoader = nullptr; }
};

TEST_F(RewardedAdTest, FailedLoadsWaitDoublingUpToSixtyFourSecondsAndASuccessResets) {
    SdkWorld w(TestAds(1.0, 1.0, 5.0));
    // Queued before Start, so that the very first load already fails.
    for (int i = 0; i < 7; ++i) w.Mediation().FailNextLoad(MediationFormat::Rewarded, MediationSimulator::kErrorNoFill);
    Log::Capture log;
    w.sdk->Start();
    EXPECT_TRUE(log.Contains("[reward]try to load reward " + w.sdk->Config().rewardedUnitId));
    // Eight loads of 1 s and waits of 2, 4, 8, 16, 32, 64 and 64 s come to 198 s, well within the
    // limit of 400.
    ASSERT_TRUE(w.RunUntil([&] { return w.Adapter().HasReward(); }, 400));
    w.Frame();  // the load's callback comes from the mediation thread, in the next frame

    // Each failure comes one load delay (1 s) after the wait that followed the one before; each of the
    // two timers in between fires on the first frame at or after its time.
    constexpr double kTwoFrames = 40;
    auto fails = w.Items("ad_load_fail", "reward");
    ASSERT_EQ(fails.size(), 7u);
    // The wait after failure i + 1; a gap between two failures also holds the 1 s load, so the
    // first gap is 3,000 ms.
    const double waits[] = {2, 4, 8, 16, 32, 64};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(SdkWorld::Ts(fails[i + 1]) - SdkWorld::Ts(fails[i]), (waits[i] + 1) * 1000, kTwoFrames)
            << "after failure " << i + 1;
    auto loads = w.Items("ad_load", "reward");
    ASSERT_EQ(loads.size(), 1u);
    // Doubling again would give 128 s; the wait stays at 64 s, and with the 1 s load the success
    // comes 65 s after the seventh failure.
    EXPECT_NEAR(SdkWorld::Ts(loads[0]) - SdkWorld::Ts(fails[6]), 65'000, kTwoFrames);
    EXPECT_EQ(SdkWorld::Params(fails[0])["code"], "204");
    EXPECT_EQ(SdkWorld::Params(fails[0])["message"], "");

    // After the success the waits start again from 2 s.
    w.Mediation().FailNextLoad(MediationFormat::Rewarded, MediationSimulator::kErrorNetwork);
    w.Mediation().FailNextLoad(MediationFormat::Rewarded, MediationSimulator::kErrorNetwork);
    // Showing uses up the loaded advert, and its close starts the load that meets the two queued
    // failures.
    w.Adapter().ShowReward("DoubleProp");
    ASSERT_TRUE(w.Mediation().IsShowing());
    ASSERT_TRUE(w.RunUntil([&] { return w.Items("ad_load", "reward").size() == 2; }, 60));
    fails = w.Items("ad_load_fail", "reward");
    ASSERT_EQ(fails.size(), 9u);
    // A wait of 2 s plus the load gives 3 s, then 4 s plus the load gives 5 s; without the reset
    // both gaps would be 65 s.
    EXPECT_NEAR(SdkWorld::Ts(fails[8]) - SdkWorld::Ts(fails[7]), 3'000, kTwoFrames);
    EXPECT_NEAR(SdkWorld::Ts(w.Items("ad_load", "reward")[1]) - SdkWorld::Ts(fails[8]), 5'000, kTwoFrames);
}

struct PlacementCase {
    std::string placement;
    bool usable;
};

class RewardedPlacement : public RewardedAdTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(RewardedPlacement, NeedsMoreThanThreeCharacters) {
    const auto& param = GetParam();
    // Set before the world is built, so the SDK already starts with the changed unit id.
    OstrelConfig::configLoader = [&](const OstrelConfig& loaded) {
        OstrelConfig changed = loaded;
        changed.rewardedUnitId = param.placement;
        return changed;
    };
    SdkWorld w;
    w.sdk->Start();
    // Long enough for many 1 s loads, so an unusable id has had every chance to load by mistake.
    w.RunFor(30);
    EXPECT_EQ(w.Adapter().HasReward(), param.usable);
    EXPECT_EQ(w.sdk->Adapter().Rewarded().GetLoadingStatus(), param.usable ? 1 : 2);
    EXPECT_EQ(w.Items("ad_load", "reward").size(), param.usable ? 1u : 0u);

    w.Adapter().ShowReward("ShuffleProp");
    EXPECT_EQ(w.Mediation().IsShowing(), param.usable);
    w.RunFor(1);
    // Showing with an unusable id does nothing at all: no advert appears and no failure is
    // reported.
    EXPECT_EQ(w.Items("ad_show_fail").size(), 0u);
}

// The lengths 0, 3 and 4 cover the empty id and both sides of the limit.
INSTANTIATE_TEST_SUITE_P(Placements, RewardedPlacement,
                         ::testing::Values(PlacementCase{"", false}, PlacementCase{"abc", false},
                                           PlacementCase{"abcd", true}));

// The ways an advert can end: by itself after the video, by the player's button, by a direct Close
// call part way, or by a close scripted before the show.
enum class Ending { WatchedHeadless, CloseButtonAfterVideo, ClosedHalfWay, ScriptedEarlyClose };

// One ending, the mode it needs and the reward flag the game must receive.
struct EndingCase {
    const char* name;
    Ending ending;
    bool headless;
    bool rewarded;
};

class RewardedEnding : public RewardedAdTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(RewardedEnding, ForwardsTheRewardFlagLaterOnTheMainThreadAndLoadsTheNextAtOnce) {
    const auto& param = GetParam();
    SdkWorld w(TestAds(1.0, 1.0, 5.0), param.headless);
    RecordingRewardListener game;
    // Registered before Start, so no callback can come before the listener is there.
    w.sdk->Ad().SetOstrelRewardedVideoListener(&game);
    w.sdk->Start();
    ASSERT_TRUE(w.RunUntil([&] { return w.Adapter().HasReward(); }, 5));

    if (param.ending == Ending::ScriptedEarlyClose) w.Mediation().CloseNextShowEarly();
    w.Adapter().ShowReward("MergePP");
    ASSERT_TRUE(w.Mediation().IsShowing());
    // The advert counts as used from the moment it is shown, not from its close.
    EXPECT_FALSE(w.Adapter().HasReward());
    EXPECT_TRUE(game.calls.empty()) << "callbacks wait for the main-thread dispatcher";
    w.Frame();
    EXPECT_EQ(game.Names(), std::vector<std::string>{"start"});

    switch (param.ending) {
        // Nothing to do for these two: the advert closes by itself while the test waits below.
        case Ending::WatchedHeadless:
        case Ending::ScriptedEarlyClose:
            break;
        case Ending::CloseButtonAfterVideo: {
            Node* close = w.Mediation().AdvertView()->Find("Close");
            ASSERT_NE(close, nullptr);
            EXPECT_FALSE(close->ActiveSelf());
            // Just past the 5 s video: without headless mode the advert has to stay open until the
            // button is pressed.
            w.RunFor(5.2);
            ASSERT_TRUE(w.Mediation().IsShowing()) << "a window waits for the player";
            EXPECT_TRUE(close->ActiveSelf());
            // Copied because the click closes the advert and takes down its view, and with it the
            // button whose list would still be in use.
            auto listeners = close->GetButton()->onClick;
            for (auto& f : listeners) f();
            break;
        }
        case Ending::ClosedHalfWay:
            // 2 s into a 5 s video, so the close comes too early for a reward.
            w.RunFor(2);
            w.Mediation().Close();
            break;
    }
    ASSERT_TRUE(w.RunUntil([&] { return !w.Mediation().IsShowing(); }, 10));
    EXPECT_EQ(w.Mediation().AdvertView(), nullptr);
    EXPECT_EQ(w.ui.ChildCount(), 0u);
    // Counting before and after one frame proves that the close is neither passed on inline nor
    // passed on twice.
    size_t before = game.calls.size();
    w.Frame();
    ASSERT_EQ(game.calls.size(), before + 1);
    EXPECT_EQ(game.calls.back().what, "closed");
    EXPECT_EQ(game.calls.back().isReward, param.rewarded);
    EXPECT_EQ(game.calls.back().unitId, w.sdk->Config().rewardedUnitId);
    for (auto& c : game.calls) EXPECT_EQ(c.thread, std::this_thread::get_id());

    // The next advert is already loading: ready after one load delay, with no retry wait.
    EXPECT_TRUE(w.RunUntil([&] { return w.Adapter().HasReward(); }, 1.1));
}

// A reward is due only where the video ran to its end, with or without a window; both early closes
// give none.
INSTANTIATE_TEST_SUITE_P(
    Endings, RewardedEnding,
    ::testing::Values(EndingCase{"WatchedHeadless", Ending::WatchedHeadless, true, true},
                      EndingCase{"CloseButtonAfterVideo", Ending::CloseButtonAfterVideo, false, true},
                      EndingCase{"ClosedHalfWay", Ending::ClosedHalfWay, true, false},
                      EndingCase{"ScriptedEarlyClose", Ending::ScriptedEarlyClose, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardedAdTest, DisplayFailureForwardsTheCodeAndLoadsAgainAtOnce) {
    SdkWorld w;
    RecordingRewardListener game;
    w.sdk->Ad().SetOstrelRewardedVideoListener(&game);
    w.sdk->Start();
    ASSERT_TRUE(w.RunUntil([&] { return w.Adapter().HasReward(); }, 5));

    // The code 77 is followed unchanged from the simulator to the game's listener and into the log
    // item.
    w.Mediation().FailNextShow(MediationFormat::Rewarded, 77);
    Log::Capture log;
    w.Adapter().ShowReward("Ad_Spin");
    EXPECT_FALSE(w.Mediation().IsShowing());
    w.Frame();
    EXPECT_TRUE(log.Contains("[BaseRewardListener]Reward play fail!"));
    // A failed show gives the game this one call, with no start before it and no close after it.
    ASSERT_EQ(game.Names(), std::vector<std::string>{"fail"});
    EXPECT_EQ(game.calls[0].code, 77);
    auto failures = w.Items("ad_show_fail", "reward");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(SdkWorld::Params(failures[0])["code"], "77");
    // The limit of 1.1 s fits one 1 s load but not the 2 s wait that follows a failed load, so a
    // failed show must not count as one.
    EXPECT_TRUE(w.RunUntil([&] { return w.Adapter().HasReward(); }, 1.1));
}

TEST_F(RewardedAdTest, ReportsFollowTheAdvertInOneRunningIndex) {
    SdkWorld w;
    RecordingRewardListener game;
    w.sdk->Ad().SetOstrelRewardedVideoListener(&game);
    w.sdk->Start();
    ASSERT_TRUE(w.RunUntil([&] { return w.Adapter().HasReward(); }, 5));
    w.Adapter().ShowReward("DoubleProp");
    w.Frame();
    w.Mediation().Click();
    // The second load item appears about 6 s after the show, 5 s of video and 1 s of loading,
    // which proves that the advert has closed.
    ASSERT_TRUE(w.RunUntil([&] { return w.Items("ad_load", "reward").size() == 2; }, 10));
    w.Frame();
    EXPECT_EQ(game.Names(), (std::vector<std::string>{"start", "clicked", "closed"}));

    std::vector<std::string> rewardEvents;
    // Items of other advert kinds, and those without an advert kind such as the game start, are
    // left out by the empty default.
    for (auto& item : w.Items())
        if (SdkWorld::Params(item).value("adtype", "") == "reward") rewardEvents.push_back(item["ev"]);
    EXPECT_EQ(rewardEvents, (std::vector<std::string>{"ad_load", "ad_show", "ad_click", "ad_load"}));

    auto items = w.Items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0]["ev"], "game_start");
    // The index runs over all items, whatever their kind, so every neighbouring pair in the file
    // must differ by one.
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_EQ(items[i]["logIndex"].get<int64_t>(), items[i - 1]["logIndex"].get<int64_t>() + 1);

    // The show report carries the record the simulator made up for the advert; two of its ids are
    // built from the unit id with a fixed prefix.
    auto show = SdkWorld::Params(w.Items("ad_show", "reward")[0]);
    EXPECT_EQ(show["network_firm_id"], "1");
    EXPECT_EQ(show["adsource_id"], "sim_rv_" + w.sdk->Config().rewardedUnitId);
    EXPECT_EQ(show["network_placement_id"], "test_" + w.sdk->Config().rewardedUnitId);
    EXPECT_EQ(show["mediationType"], "simulator");
    EXPECT_EQ(show["unitId"], w.sdk->Config().rewardedUnitId);
}

}  // namespace
}  // namespace pm
