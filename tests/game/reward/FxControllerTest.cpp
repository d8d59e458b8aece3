/*
 * Drives the controller that links attribution, the reward client and the game's event bus, and
 * checks what it publishes. Once attribution reports, the controller starts the client with the
 * device identity and the network as channel, then announces whether the layer opened. After that
 * each show call asks the client about an event in a currency. The answer is credited at once with
 * a money change, handed to the collect panel, or logged as refused. The fixture records the three
 * kinds of published event, so a test can also prove that nothing was sent.
 */
#include "game/reward/FxController.h"

#include "engine/core/Math.h"
#include "engine/core/ServiceRegistry.h"
#include "game/shell/Events.h"
#include "tests/game/rewardclient/RewardClientKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pm::test {
namespace {

using RdmNS::RdmApi;

// Destruction runs in reverse declaration order: the subscriptions end before the vectors they
// write to, and the controller goes before the attribution it was given.
struct FxControllerTest : RewardClientFixture {
    EventBus bus;
    StaticInfo staticInfo{"Pathmerge", "idfa-9", "1.0.0", "device-9", "com.pathmerge.game"};
    Random fxRandom{3};
    OstrelReporter reporter{analytics, clock, scheduler};
    std::unique_ptr<Attribution> attribution;
    std::unique_ptr<FxController> fx;

    std::vector<bool> opens;
    std::vector<EFxPPMoneyChange> moneyChanges;
    std::vector<EventRdmCollect> collects;
    Subscription s1 = bus.Subscribe<EFXOpen>([this](const EFXOpen& e) { opens.push_back(e.Open); });
    Subscription s2 = bus.Subscribe<EFxPPMoneyChange>([this](const EFxPPMoneyChange& e) { moneyChanges.push_back(e); });
    Subscription s3 = bus.Subscribe<EventRdmCollect>([this](const EventRdmCollect& e) { collects.push_back(e); });

    // The server's reply and the attribution settings are in place before anything that uses them
    // is built, and the controller comes last because it takes the attribution. No frame runs
    // here, so a test can still look at the state before the report at one second.
    void Start(FakeReply config) {
        UseServer();
        server.SetConfigReply(std::move(config));
        settings.attribution = {1.0, "facebook"};
        CreateSdk();
        attribution = std::make_unique<Attribution>(scheduler, settings, reporter);
        fx = std::make_unique<FxController>(bus, staticInfo, *attribution, fxRandom);
    }
    // Brings the layer to its open state: 1.2 seconds passes the one-second attribution delay and
    // leaves time for the configuration to arrive.
    void Open() {
        Start(FakeReply::Json(TwoCurrencyConfig()));
        RunFor(1.2);
        ASSERT_TRUE(fx->HasFx());
    }
};

TEST_F(FxControllerTest, TheLayerOpensOnAttributionWithTheDeviceIdentityAndChannel) {
    Log::Capture log;
    Start(FakeReply::Json(TwoCurrencyConfig()));
    // Before attribution has reported, no request may leave, since the channel it must carry is
    // not known yet.
    RunFor(0.9);
    EXPECT_FALSE(fx->HasFx());
    EXPECT_FALSE(fx->Config());
    EXPECT_TRUE(server.ConfigRequests().empty());
    EXPECT_TRUE(opens.empty());

    RunFor(0.3);
    ASSERT_EQ(server.ConfigRequests().size(), 1u);
    // The comparison is on the whole text, so the order of the keys counts as well as their
    // values. The channel is the network from the attribution settings; the other identifiers come
    // from the static info.
    EXPECT_EQ(server.ConfigRequests()[0].plain,
              R"({"gameId":"Pathmerge","system":"android","packageName":"com.pathmerge.game","deviceId":"device-9",)"
              R"("idfa":"idfa-9","channel":"facebook"})");
    EXPECT_EQ(opens, std::vector<bool>{true});
    EXPECT_TRUE(fx->HasFx());
    ASSERT_TRUE(fx->Config());
    EXPECT_EQ(fx->Config()->currencyMap.size(), 3u);
    EXPECT_TRUE(log.Contains("get attribution correct"));
    EXPECT_TRUE(log.Contains("rd is open success with config"));
}

TEST_F(FxControllerTest, AFailedStartAnnouncesAClosedLayer) {
    Log::Capture log;
    Start(FakeReply::Json(R"({"isSuccess":false})"));
    RunFor(1.2);
    // A failed start is announced as well, with false, so listeners are not left waiting. Show
    // calls made afterwards end in a log line and publish nothing.
    EXPECT_EQ(opens, std::vector<bool>{false});
    EXPECT_FALSE(fx->HasFx());
    EXPECT_FALSE(fx->Config());
    EXPECT_TRUE(log.Contains("rd is open success with fail"));
    fx->ShowMergePP();
    EXPECT_TRUE(log.Contains("fail to pop.reason is:rdmsdk is not init"));
    EXPECT_TRUE(moneyChanges.empty());
    EXPECT_TRUE(collects.empty());
}

TEST_F(FxControllerTest, NopopCreditsAtOnceAndPublishesOneMoneyChange) {
    Open();
    fx->ShowFxEvent("PayPal", "MergePP", Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(RdmApi::GetCash("PayPal"), 0.3f);
    ASSERT_EQ(moneyChanges.size(), 1u);
    EXPECT_FLOAT_EQ(moneyChanges[0].Money, 0.3f);
    EXPECT_EQ(moneyChanges[0].Currency, "PayPal");
    // The start position travels as untyped extra data. The pointer form of the cast gives null
    // when another type is stored, so it is checked before use.
    auto* from = std::any_cast<Vec3>(&moneyChanges[0].OtherInfo);
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(from->y, 2);
    EXPECT_TRUE(collects.empty());
    EXPECT_FALSE(fx->CollectData());
}

// With these two conditions the controller stores the answer and opens the panel, but the balance
// stays at zero: showing the panel is not yet a payment. The second case also shows that a new
// answer replaces the stored one.
TEST_F(FxControllerTest, AdAndDirectAnswersOpenTheCollectPanelWithoutMoney) {
    Open();
    struct Case {
        std::function<void()> show;
        const char* currency;
        const char* event;
        PickCondition pick;
    };
    const std::vector<Case> cases{{[&] { fx->ShowMergeAM(); }, "Amazon", "MergeAM", PickCondition::ad},
                                  {[&] { fx->ShowLevelPP(); }, "PayPal", "LevelPP", PickCondition::direct}};
    for (const auto& c : cases) {
        // The recorder keeps appending, so it is emptied to leave exactly one event for each case.
        collects.clear();
        c.show();
        ASSERT_EQ(collects.size(), 1u) << c.event;
        EXPECT_TRUE(collects[0].Open);
        ASSERT_TRUE(collects[0].CollectPanel);
        EXPECT_EQ(collects[0].CollectPanel->EventName, c.event);
        EXPECT_EQ(collects[0].CollectPanel->Result.currency, c.currency);
        EXPECT_EQ(collects[0].CollectPanel->Result.pickCondition, c.pick);
        EXPECT_TRUE(collects[0].CollectPanel->Result.canShow);
        ASSERT_TRUE(fx->CollectData());
        EXPECT_EQ(fx->CollectData()->EventName, c.event);
        EXPECT_EQ(RdmApi::GetCash(c.currency), 0.f);
    }
    EXPECT_TRUE(moneyChanges.empty());
}

TEST_F(FxControllerTest, ARefusedAnswerIsOnlyLoggedAndClearsThePanelData) {
    Open();
    // A successful answer comes first so that there is panel data to clear; otherwise the empty
    // check below would prove nothing. The log capture starts after it and so holds the refused
    // call alone.
    fx->ShowMergeAM();
    ASSERT_TRUE(fx->CollectData());
    collects.clear();
    Log::Capture log;
    fx->ShowBigNumber({2, 3});
    EXPECT_TRUE(log.Contains("fail to pop.reason is:not found this event pop manager"));
    EXPECT_FALSE(fx->CollectData());
    EXPECT_TRUE(collects.empty());
    EXPECT_TRUE(moneyChanges.empty());
}

// The line is logged when the question is asked, so it appears for refused events too, such as
// BigNumberPP, which this configuration does not know.
TEST_F(FxControllerTest, EachShowAsksForItsEventInItsCurrency) {
    Open();
    struct Case {
        std::function<void()> show;
        const char* line;
    };
    const std::vector<Case> cases{
        {[&] { fx->ShowFreePP(); }, "==========ShowFxEvent:currencyPayPal  eventName:FreePP"},
        {[&] { fx->ShowFreeAM(); }, "==========ShowFxEvent:currencyAmazon  eventName:FreeAM"},
        {[&] {
             fx->ShowBigNumber({0, 0});
         },
         "==========ShowFxEvent:currencyPayPal  eventName:BigNumberPP"},
        {[&] { fx->ShowLevelPP(); }, "==========ShowFxEvent:currencyPayPal  eventName:LevelPP"},
        {[&] { fx->ShowLevelAM(); }, "==========ShowFxEvent:currencyAmazon  eventName:LevelAM"},
        {[&] { fx->ShowMergePP(); }, "==========ShowFxEvent:currencyPayPal  eventName:MergePP"},
        {[&] { fx->ShowMergeAM(); }, "==========ShowFxEvent:currencyAmazon  eventName:MergeAM"},
        {[&] { fx->ShowPassLevel(); }, "==========ShowFxEvent:currencyPayPal  eventName:PassPP"},
        {[&] { fx->ShowSign(3); }, "==========ShowFxEvent:currencyPayPal  eventName:SignPP"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps a line from an earlier call from satisfying a later
        // one.
        Log::Capture log;
        c.show();
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
    }
}

TEST_F(FxControllerTest, ShowMergeSendsDrawsBelowSixtyToPayPal) {
    Open();
    // The replica has the same seed as the controller's generator and predicts each draw. The two
    // stay in step as long as ShowMerge takes one number from this range per call and nothing else
    // draws from that generator; another draw anywhere in the path would break the test.
    Random replica(3);
    int payPal = 0;
    for (int i = 0; i < 300; ++i) {
        int r = replica.Range(0, 100);
        // The limit itself belongs to Amazon: 59 goes to PayPal and 60 does not.
        bool pp = r < 60;
        payPal += pp;
        Log::Capture log;
        fx->ShowMerge();
        EXPECT_TRUE(log.Contains("ShowMerge:" + std::to_string(r)));
        EXPECT_TRUE(log.Contains(pp ? "==========ShowFxEvent:currencyPayPal  eventName:MergePP"
                                    : "==========ShowFxEvent:currencyAmazon  eventName:MergeAM"))
            << r;
    }
    // The expected count is 180 of 300 with a standard deviation of about 8.5, so the bounds lie
    // some three and a half deviations away.
    EXPECT_GT(payPal, 150);
    EXPECT_LT(payPal, 210);
}

TEST_F(FxControllerTest, LocalAddMoneyCreditsWithoutPublishing) {
    Open();
    // A negative amount takes money away, so 3 and then -1 leave 2. The achievements' random cash
    // stays at zero, as this path does not count as a random reward.
    fx->LocalAddMoney("Custom_Coupon", 3);
    fx->LocalAddMoney("Custom_Coupon", -1);
    EXPECT_FLOAT_EQ(RdmApi::GetCash("Custom_Coupon"), 2.f);
    EXPECT_FLOAT_EQ(sdk->Achievements().GetRandCash("Custom_Coupon"), 0.f);
    EXPECT_TRUE(moneyChanges.empty());
    EXPECT_TRUE(collects.empty());
}

TEST_F(FxControllerTest, AnEarlierAnswerIsActedOnLater) {
    Open();
    CanShowResult result;
    // Asking and acting are separate steps: this call fills in the answer without publishing, and
    // the panel opens when the answer is handed back to ShowFxEvent.
    ASSERT_TRUE(fx->TryGetEventResult("PayPal", "LevelPP", result));
    EXPECT_TRUE(result.canShow);
    EXPECT_EQ(result.pickCondition, PickCondition::direct);
    EXPECT_TRUE(collects.empty());
    fx->ShowFxEvent("LevelPP", result);
    ASSERT_EQ(collects.size(), 1u);
    EXPECT_EQ(collects[0].CollectPanel->EventName, "LevelPP");

    // The answer may also be built by hand. This one is a fixed amount of 1 that needs no panel,
    // so it is credited and published straight away.
    fx->ShowFxEvent("Puzzle", CanShowResult::Success("iPhone12", false, PickCondition::nopop, CoinRuleType::Fixed, 1));
    EXPECT_FLOAT_EQ(RdmApi::GetCash("iPhone12"), 1.f);
    ASSERT_EQ(moneyChanges.size(), 1u);
    EXPECT_EQ(moneyChanges[0].Currency, "iPhone12");

    // The return value tells whether a client answered, not whether the answer was yes. An unknown
    // currency still returns true and gives its refusal in the reason.
    ASSERT_TRUE(fx->TryGetEventResult("Ruby", "X", result));
    EXPECT_EQ(result.reason, "not find this currency Ruby");
}

TEST_F(FxControllerTest, WithoutAClientThereIsNoAnswer) {
    // The long delay keeps attribution from reporting during the test, so no client is ever
    // started. The marker text then proves that a false return leaves the caller's result as it
    // was.
    settings.attribution.delaySeconds = 100;
    attribution = std::make_unique<Attribution>(scheduler, settings, reporter);
    fx = std::make_unique<FxController>(bus, staticInfo, *attribution, fxRandom);
    CanShowResult result;
    result.reason = "untouched";
    EXPECT_FALSE(fx->TryGetEventResult("PayPal", "MergePP", result));
    EXPECT_EQ(result.reason, "untouched");
    EXPECT_FALSE(fx->HasFx());
}

TEST_F(FxControllerTest, AControllerGoneBeforeTheClientAnswersHearsNothing) {
    Start(FakeReply::Json(TwoCurrencyConfig()));
    // This timer has the same delay as the attribution report but is registered after it, so the
    // client has been started by the time the controller goes. The client still opens, yet no open
    // event is published because its listener is gone.
    scheduler.After(1.0, [this] { fx.reset(); });  // right after the attribution report
    RunFor(1.2);
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN);
    EXPECT_TRUE(opens.empty());
}

TEST_F(FxControllerTest, TheRegistryBuildsItFromItsDependencies) {
    UseOffline();
    // Offline, the configuration can come from the cache file alone, so it is written before the
    // client is created.
    WriteFile(CacheFile(), TwoCurrencyConfig());
    CreateSdk();
    // The delay is set before the registry can build Attribution from these settings; the 0.7
    // seconds run later then pass it.
    settings.attribution.delaySeconds = 0.5;
    ServiceRegistry registry;
    registry.BindInstance<EventBus>(bus);
    registry.BindInstance<StaticInfo>(staticInfo);
    registry.BindInstance<FrameScheduler>(scheduler);
    registry.BindInstance<Settings>(settings);
    registry.BindInstance<OstrelReporter>(reporter);
    registry.Bind<Attribution>();
    registry.BindInstance<Random>(fxRandom);
    registry.Bind<IFxController, FxController>();
    // Asking for the interface is enough: the registry resolves the controller's constructor
    // arguments from the bindings, including the Attribution it builds itself.
    IFxController& bridge = registry.Get<IFxController>();
    RunFor(0.7);
    EXPECT_TRUE(bridge.HasFx());
    EXPECT_EQ(opens, std::vector<bool>{true});
    registry.Close();
}

}  // namespace
}  // namespace pm::test
