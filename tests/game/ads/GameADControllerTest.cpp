/*
 * Checks which EADEvent messages the ad controller puts on the event bus as adverts are shown,
 * clicked, closed or fail. A simulated SDK world loads and plays the adverts in virtual time, and
 * the controller, registered as its listener, turns SDK callbacks into events naming the place the
 * advert was asked for. The fixture records those events in order, so tests compare the whole list
 * and would notice an extra one. SDK callbacks arrive on a later frame, so tests run the world on
 * before they look, while the coupon path publishes at once.
 */
#include "game/ads/GameADController.h"

#include "engine/core/Log.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/platform/SceneRoots.h"
#include "game/shell/GameConst.h"
#include "tests/game/sdk/SdkWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pm {
namespace {

using test::SdkWorld;
using test::TestAds;

using Published = std::vector<std::pair<std::string, ADStatus>>;

class GameADTest : public ::testing::Test {
protected:
    // The loader hook is static and outlives the test's objects, so it is cleared to keep it out
    // of the next test.
    void TearDown() override { OstrelConfig::configLoader = nullptr; }

    // The SDK, the controller on top and a record of every EADEvent.
    void Make(AdSimulation ads = TestAds(), bool headless = true) {
        // The order matters: the controller needs the world's ad object, and both it and the
        // recorder are in place before Start, so nothing the SDK reports from then on is missed.
        world = std::make_unique<SdkWorld>(ads, headless);
        controller = std::make_unique<GameADController>(bus, world->sdk->Ad());
        subscription =
            bus.Subscribe<EADEvent>([this](const EADEvent& e) { events.emplace_back(e.ADUnitID, e.Status); });
        world->sdk->Start();
    }
    // Gives loading up to 5 s of simulated time and returns false if it takes longer, which is why
    // callers assert on the result.
    bool WaitForReward() {
        return world->RunUntil([&] { return controller->IsRewardReadyAD(); }, 5);
    }

    // Members are destroyed from the bottom up: the subscription ends first, then the controller
    // takes itself off the SDK, then the world goes, and the bus they use goes last.
    EventBus bus;
    std::unique_ptr<SdkWorld> world;
    std::unique_ptr<GameADController> controller;
    Subscription subscription;
    Published events;
};

TEST_F(GameADTest, RegistersWithTheSdkAndItsHookLogsAndKeepsTheConfiguration) {
    // Capturing starts before Make, because the hook logs while the SDK is being set up.
    Log::Capture log;
    Make();
    EXPECT_TRUE(log.Contains("run into the loader"));
    EXPECT_EQ(world->sdk->Config().rewardedUnitId, OstrelConfig{}.rewardedUnitId);
    EXPECT_EQ(world->sdk->Ad().RewardedVideoListener(), controller.get());
    EXPECT_EQ(world->sdk->Ad().InterstitialAdListener(), controller.get());
    EXPECT_EQ(world->sdk->Ad().BannerAdListener(), controller.get());
    // The SDK keeps plain pointers to its listeners, so a controller that goes away has to clear
    // them.
    controller.reset();
    EXPECT_EQ(world->sdk->Ad().RewardedVideoListener(), nullptr);
}

class CouponPath : public GameADTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CouponPath, PublishesExactlyOneGivenAtOnceAndShowsNothing) {
    bool advertReady = GetParam();
    // The first value decides whether adverts load: 1.0 always gives one and 0.0 never does. A
    // coupon must give the same event in both cases.
    Make(TestAds(advertReady ? 1.0 : 0.0));
    world->RunFor(2);
    ASSERT_EQ(controller->IsRewardReadyAD(), advertReady);

    controller->ShowRewardAd("DoubleProp", true);
    EXPECT_EQ(events, (Published{{"DoubleProp", ADStatus::GIVEN}})) << "published before the call returns";
    // Long enough for an advert to play and close, so a second event or a late view would show up
    // here.
    world->RunFor(8);
    EXPECT_EQ(events, (Published{{"DoubleProp", ADStatus::GIVEN}}));
    EXPECT_EQ(world->Mediation().AdvertView(), nullptr);
    EXPECT_EQ(controller->IsRewardReadyAD(), advertReady) << "a coupon does not use the loaded advert";
}

INSTANTIATE_TEST_SUITE_P(AdvertReadyOrNot, CouponPath, ::testing::Bool());

TEST_F(GameADTest, NoAdvertReadyPublishesNothingAndShowsNothing) {
    Make(TestAds(0.0));
    world->RunFor(3);
    ASSERT_FALSE(controller->IsRewardReadyAD());
    controller->ShowRewardAd(GameConst::Ad_Spin, false);
    world->RunFor(10);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(world->Mediation().AdvertView(), nullptr);
}

TEST_F(GameADTest, WatchedAdvertPublishesOpenThenGivenForItsPlace) {
    Make();
    ASSERT_TRUE(WaitForReward());
    controller->ShowRewardAd("MergePP", false);
    ASSERT_NE(world->Mediation().AdvertView(), nullptr);
    EXPECT_TRUE(events.empty()) << "SDK callbacks arrive on a later frame";
    world->RunFor(6);
    EXPECT_EQ(events, (Published{{"MergePP", ADStatus::OPEN}, {"MergePP", ADStatus::GIVEN}}));
    EXPECT_EQ(world->Mediation().AdvertView(), nullptr);
}

TEST_F(GameADTest, AdvertClosedEarlyPublishesCloseAndTheNextLoadsAtOnce) {
    Make(TestAds(1.0, 1.0, 5.0));
    ASSERT_TRUE(WaitForReward());
    controller->ShowRewardAd(GameConst::AD_DAILY, false);
    // Two seconds is less than the 5 s advert, so closing it now earns no reward and publishes
    // CLOSE instead of GIVEN.
    world->RunFor(2);
    world->Mediation().Close();
    world->Frame();
    EXPECT_EQ(events, (Published{{"ad_daily", ADStatus::OPEN}, {"ad_daily", ADStatus::CLOSE}}));
    EXPECT_FALSE(controller->IsRewardReadyAD());
    EXPECT_TRUE(world->RunUntil([&] { return controller->IsRewardReadyAD(); }, 1.1)) << "one load delay, no retry wait";
}

TEST_F(GameADTest, CloseButtonAfterTheVideoPublishesGiven) {
    // This world is not headless, since the test needs the advert's real view with its close
    // button. The 4 s run below outlasts the 3 s video, after which the button is active.
    Make(TestAds(1.0, 1.0, 3.0), false);
    ASSERT_TRUE(WaitForReward());
    controller->ShowRewardAd("Ad_Spin", false);
    world->RunFor(4);
    Node* close = world->Mediation().AdvertView()->Find("Close");
    ASSERT_TRUE(close && close->ActiveInHierarchy());
    // The listeners are copied because pressing the button may take down the view that owns the
    // list while the loop is still going through it.
    auto listeners = close->GetButton()->onClick;
    for (auto& f : listeners) f();
    world->Frame();
    EXPECT_EQ(events, (Published{{"Ad_Spin", ADStatus::OPEN}, {"Ad_Spin", ADStatus::GIVEN}}));
}

TEST_F(GameADTest, FailedPlayPublishesNothing) {
    Make();
    ASSERT_TRUE(WaitForReward());
    // The show is accepted but fails, so not even OPEN is published. The controller only becomes
    // ready again through a fresh load.
    world->Mediation().FailNextShow(MediationFormat::Rewarded, 5);
    controller->ShowRewardAd("ShuffleProp", false);
    world->RunFor(3);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(controller->IsRewardReadyAD()) << "loaded again after the failure";
}

TEST_F(GameADTest, ClicksPublishClickForTheirOwnKindsPlace) {
    Make();
    ASSERT_TRUE(WaitForReward());
    ASSERT_TRUE(controller->IsInterstitialReady(GameConst::AdPlace_Inst));
    controller->ShowRewardAd("FilterProp", false);
    world->Frame();
    world->Mediation().Click();
    // Lets the rewarded advert run to its end before the interstitial is shown. The later click
    // must then carry the interstitial's place and not the rewarded one.
    world->RunFor(6);
    controller->ShowInterstitialAD(GameConst::AdPlace_Inst);
    world->Frame();
    world->Mediation().Click();
    // Click and close happen within one frame and must still be published in that order.
    world->Mediation().Close();
    world->Frame();
    EXPECT_EQ(events, (Published{{"FilterProp", ADStatus::OPEN},
                                 {"FilterProp", ADStatus::CLICK},
                                 {"FilterProp", ADStatus::GIVEN},
                                 {"AdPlace_Inst", ADStatus::SHOW},
                                 {"AdPlace_Inst", ADStatus::CLICK},
                                 {"AdPlace_Inst", ADStatus::CLOSE}}));
}

TEST_F(GameADTest, AnyLoadedInterstitialIsReadyWhateverThePlace) {
    Make(TestAds(1.0, 1.0));
    const char* places[] = {"AdPlace_Inst", "gameover_inst", ""};
    // Nothing has loaded yet, so every place is refused. Once the 1 s load is over, each is
    // accepted, even the empty name, because readiness depends on the advert alone.
    for (const char* place : places) EXPECT_FALSE(controller->IsInterstitialReady(place));
    world->RunFor(1.1);
    for (const char* place : places) EXPECT_TRUE(controller->IsInterstitialReady(place));

    controller->ShowInterstitialAD("gameover_inst");
    world->RunFor(6);
    EXPECT_EQ(events, (Published{{"gameover_inst", ADStatus::SHOW}, {"gameover_inst", ADStatus::CLOSE}}));
}

TEST_F(GameADTest, BannerShowsAtTheBottomAndHides) {
    Make();
    controller->ShowBannerAD();
    Node* banner = world->Mediation().BannerView();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->ActiveInHierarchy());
    EXPECT_EQ(banner->Anchor().y, 0.f);
    controller->HideBannerAD();
    // Hiding keeps the view and only makes it inactive, so the pointer taken above can still be
    // used.
    EXPECT_FALSE(banner->ActiveInHierarchy());
    world->RunFor(1);
    EXPECT_TRUE(events.empty()) << "banner impressions publish nothing";
}

// Puts the SDK and the controller together through the service registry instead of by hand, to
// check that both get the same ad object.
TEST(GameADWiring, RegistryBuildsTheControllerOnTheInstalledSdk) {
    VirtualClock clock;
    FrameScheduler scheduler(clock);
    FrameScheduler::Scope scope(scheduler);
    EventBus bus;
    Random random(3);
    AssetLoader assets(std::filesystem::path(PM_SOURCE_DIR) / "assets", nullptr);
    Node world("World"), ui("UI");
    ui.SetSize({1080, 1920});
    GameCamera camera(1080, 1920);
    UICamera uiCamera(1080, 1920);
    SceneRoots roots{world, ui, camera, uiCamera};
    test::TempDir dir;
    AnalyticsLog analytics(dir.Path(), clock);
    Settings settings;
    settings.ads = TestAds(1.0, 1.0);
    {
        // The registry lives in an inner block so that it and what it built are destroyed while
        // the bound objects still exist. The view count can then be checked afterwards.
        ServiceRegistry registry;
        registry.BindInstance<EventBus>(bus);
        registry.BindInstance<IClock>(clock);
        registry.BindInstance<FrameScheduler>(scheduler);
        registry.BindInstance<Random>(random);
        registry.BindInstance<AssetLoader>(assets);
        registry.BindInstance<SceneRoots>(roots);
        registry.BindInstance<AnalyticsLog>(analytics);
        registry.BindInstance<Settings>(settings);

        OstrelSdk& sdk = OstrelSdk::Install(registry, true);
        // The controller is bound after the SDK is installed, as it is built on the ad object that
        // the installation provides.
        registry.Bind<IGameAD, GameADController>();
        IGameAD& ads = registry.Get<IGameAD>();
        EXPECT_EQ(&registry.Get<OstrelAd>(), &sdk.Ad());
        sdk.Start();
        // Ninety frames of 1/60 s make 1.5 s, which is more than the 1 s load delay.
        for (int i = 0; i < 90; ++i) {
            clock.BeginFrame();
            scheduler.RunActions();
            scheduler.FireTimers();
        }
        EXPECT_TRUE(ads.IsRewardReadyAD());
        ads.ShowBannerAD();
        EXPECT_EQ(ui.ChildCount(), 1u);
    }
    EXPECT_EQ(ui.ChildCount(), 0u) << "the SDK takes its views with it";
    // This test does not use the fixture, so it has to clear the static hook itself.
    OstrelConfig::configLoader = nullptr;
}

}  // namespace
}  // namespace pm
