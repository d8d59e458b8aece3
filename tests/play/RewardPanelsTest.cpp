// The reward panels in a whole game against a real pathmerge-rewardd: the collect panel's paths and decline
// delay, the daily panel's day states, the lottery's deal and the wallet row's countdown.
#include "engine/io/Preferences.h"
#include "game/persist/GlobalData.h"
#include "game/persist/IGlobal.h"
#include "game/persist/TimeHelper.h"
#include "game/persist/WriteableManager.h"
#include "game/reward/IFxController.h"
#include "game/rewardclient/RdmApi.h"
#include "game/shell/Events.h"
#include "game/wallet/IWalletDb.h"
#include "game/wallet/RdmUIController.h"
#include "game/wallet/UIRdmDaily.h"
#include "game/wallet/UIRdmLottery.h"
#include "game/wallet/UIRdmWallet.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/RewardServerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace pm;
using namespace pm::test;
using RdmNS::RdmApi;

namespace {

// Drives the reward panels of a running game by publishing bus events and tapping nodes, then
// reads panel states, balances and stored records back. Each test makes a temporary directory, a
// server and then this fixture, so they are torn down in reverse order. The constructor waits for
// the open reward layer and for the lottery panel before a test looks anything up, because the
// helpers dereference what they find without a null check. Tests let time pass by running frames,
// 60 to the second.
struct PanelGame {
    PanelGame(const std::filesystem::path& data, const std::string& url) : game(data, AgainstServer(url)) {
        EXPECT_TRUE(game.Start());
        EXPECT_TRUE(game.RunUntil([] { return RdmApi::GetRdmStatus() == RdmStatus::RDM_OPEN; }, 60 * 40));
        EXPECT_TRUE(game.RunUntil([this] { return Panels().Panel(UIRdmLottery::kUIName) != nullptr; }));
        game.CloseSignInPop();
    }
    EventBus& Bus() { return game.Get<EventBus>(); }
    RdmUIController& Panels() { return dynamic_cast<RdmUIController&>(game.Get<IPPUI>()); }
    bool Open(const char* panel) { return Panels().Panel(panel)->Root().ActiveSelf(); }
    Node& Part(const char* path) { return *game.GetEngine().UIRoot().Find(path); }
    // Rounds to the nearest frame: 1.9 s runs 114 frames and 0.45 s runs 27.
    void Frames(double seconds) { game.Frames(static_cast<int>(seconds * 60 + 0.5)); }
    // Hands the panel a ready success result, so the test knows the exact PayPal amount to expect.
    // For an advert offer the event name is also the placement whose video collects it. The two
    // frames let the panel react before it is inspected.
    void Collect(PickCondition pick, float value, const char* eventName) {
        Bus().Publish(EventRdmCollect{
            true, UIRdmCollectData{CanShowResult::Success("PayPal", true, pick, CoinRuleType::Unknow, value), eventName}});
        game.Frames(2);
    }

    HeadlessGame game;
};

}  // namespace

TEST(RewardPanels, CollectDirectIsFreeAndAnAdvertOfferWaitsBeforeItCanBeDeclined) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    PanelGame g(dir / "data", server.BaseUrl());
    float before = RdmApi::GetCash("PayPal");
    int rated = g.game.Get<Preferences>().GetInt("key_rate_times");

    g.Collect(PickCondition::direct, 0.5f, "PassPP");
    EXPECT_TRUE(g.Part("UIRdmCollect/Card/FreeState").ActiveSelf());
    EXPECT_FALSE(g.Part("UIRdmCollect/Card/AdState").ActiveSelf());
    EXPECT_FALSE(g.Part("UIRdmCollect/Card/BtnDecline").ActiveSelf());
    g.Frames(0.5);
    g.game.Tap(g.Part("UIRdmCollect/Card/FreeState/BtnFree"));
    g.Frames(0.5);
    EXPECT_FALSE(g.Open("UIRdmCollect"));
    EXPECT_NEAR(RdmApi::GetCash("PayPal"), before + 0.5f, 1e-4);
    // The free path also raises this stored counter, so the check is relative to the value read
    // before the tap.
    EXPECT_EQ(g.game.Get<Preferences>().GetInt("key_rate_times"), rated + 1);

    g.Collect(PickCondition::ad, 0.7f, "MergePP");
    Node& decline = g.Part("UIRdmCollect/Card/BtnDecline");
    EXPECT_TRUE(g.Part("UIRdmCollect/Card/AdState").ActiveSelf());
    EXPECT_FALSE(decline.GetButton()->interactable);
    // With the two frames run in Collect this makes 116, still inside the wait. The next 27 bring
    // it to 143, by which time the button must be both enabled and fully opaque.
    g.Frames(1.9);
    EXPECT_FALSE(decline.GetButton()->interactable);
    EXPECT_FLOAT_EQ(decline.GetCanvasGroup()->Alpha(), 0.f);
    g.Frames(0.45);
    EXPECT_TRUE(decline.GetButton()->interactable);
    EXPECT_FLOAT_EQ(decline.GetCanvasGroup()->Alpha(), 1.f);

    // A video of another placement collects nothing; one of this panel's event does.
    g.Bus().Publish(EADEvent{"ShuffleProp", ADStatus::GIVEN});
    g.Frames(0.5);
    EXPECT_TRUE(g.Open("UIRdmCollect"));
    g.Bus().Publish(EADEvent{"MergePP", ADStatus::GIVEN});
    g.Frames(0.5);
    EXPECT_FALSE(g.Open("UIRdmCollect"));
    // 0.5 from the free offer plus 0.7 from this one gives 1.2, so the other placement's event
    // added nothing.
    EXPECT_NEAR(RdmApi::GetCash("PayPal"), before + 1.2f, 1e-4);

    // Declining grants nothing.
    g.Collect(PickCondition::ad, 0.9f, "MergePP");
    // 150 frames, more than the 143 after which the button was usable above, so the tap is not
    // lost to the wait.
    g.Frames(2.5);
    g.game.Tap(decline);
    g.Frames(0.5);
    EXPECT_FALSE(g.Open("UIRdmCollect"));
    EXPECT_NEAR(RdmApi::GetCash("PayPal"), before + 1.2f, 1e-4);
}

TEST(RewardPanels, DailyOffersAVideoForAMissedDayAndSignsTodayForFree) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    int32_t today = 0;
    {
        // The block closes this game before its directory is opened by hand below.
        PanelGame first(dir / "data", server.BaseUrl());
        today = TimeHelper::TimeStampToDays(TimeHelper::Now(true));
    }
    {
        // Days 1 and 2 signed, day 3 missed, day 4 today.
        WriteableManager store(dir / "data");
        ASSERT_FALSE(store.Start().Get().has_value());
        Collection<SignData> signs;
        store.GetCollection("SignData", signs);
        // The second value is the day the round began. If today were 100, day 1 would be 97, with
        // 97 and 98 signed; 99 is absent, which makes day 3 the missed one and 100 day 4.
        signs.Update(SignData{1, today - 3, {today - 3, today - 2}});
    }
    PanelGame g(dir / "data", server.BaseUrl());
    g.Bus().Publish(EventRdmDaily{true});
    g.Frames(0.5);
    ASSERT_TRUE(g.Open("UIRdmDaily"));
    std::vector<ESignStaus> states;
    for (const auto& item : g.Panels().PanelAs<UIRdmDaily>()->Items()) states.push_back(item->State());
    using S = ESignStaus;
    EXPECT_EQ(states, (std::vector<S>{S::ESignSuc, S::ESignSuc, S::ESignFail, S::ESignToday, S::ESignCannt,
                                      S::ESignCannt, S::ESignCannt}));
    EXPECT_TRUE(g.Part("UIRdmDaily/Card/Days/Day3/AdIcon").ActiveSelf());

    g.game.Tap(g.Part("UIRdmDaily/Card/Days/Day4"));
    g.Frames(0.5);
    EXPECT_FALSE(g.Open("UIRdmDaily"));
    EXPECT_TRUE(g.Open("UIRdmCollect"));  // the sign-in reward, collected from its panel
    // Day 4 already counts as signed while its reward still waits in the collect panel, so signing
    // does not depend on collecting.
    EXPECT_EQ(g.game.Get<IGlobal>().GetSignStatus(ServerTimeData{true, TimeHelper::Now(true)}, 4), S::ESignSuc);
}

TEST(RewardPanels, TheLotteryDealsAnewAtEveryOpeningAndOpensOneBox) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    PanelGame g(dir / "data", server.BaseUrl());
    UIRdmLottery& lottery = *g.Panels().PanelAs<UIRdmLottery>();
    // The second round shows that opening resets the panel: the first box, left at EHasClick by
    // round one, must be back at EToDefault with its prize showing.
    for (int opening = 0; opening < 2; ++opening) {
        g.Bus().Publish(EventRdmLottery{true});
        g.game.Frames(2);
        ASSERT_TRUE(g.Open("UIRdmLottery"));
        EXPECT_FALSE(lottery.Dealt());
        for (const auto& box : lottery.Boxes()) {
            EXPECT_EQ(box->State(), EBoxState::EToDefault);
            EXPECT_TRUE(box->Result().canShow) << box->EventName();
            EXPECT_TRUE(box->Root().Find("Sel")->ActiveSelf());  // the prizes are shown first
        }
        ASSERT_TRUE(g.game.RunUntil([&] { return lottery.Dealt(); }, 60 * 5));
        for (const auto& box : lottery.Boxes()) EXPECT_TRUE(box->Root().Find("UnSel")->ActiveSelf());

        ItemBox& first = *lottery.Boxes()[0];
        ItemBox& second = *lottery.Boxes()[1];
        g.game.Tap(first.Root());
        g.Frames(0.5);
        EXPECT_EQ(first.State(), EBoxState::EHasClick);
        // Puts the collect panel away, so that the next tap reaches the second box and its
        // unchanged state is owed to the one-box rule.
        g.Bus().Publish(EventRdmCollect{false, std::nullopt});
        g.Frames(0.5);
        g.game.Tap(second.Root());  // one box a deal
        g.Frames(0.5);
        EXPECT_EQ(second.State(), EBoxState::EToDefault);
        g.game.Tap(g.Part("UIRdmLottery/Card/BtnReturn"));
        g.Frames(0.5);
        EXPECT_FALSE(g.Open("UIRdmLottery"));
    }
}

TEST(RewardPanels, AWalletRowCountsItsLastSecondsDownToTheCashOutButton) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    PanelGame g(dir / "data", server.BaseUrl());
    IWalletDb& wallet = g.game.Get<IWalletDb>();
    // Placed three days ago less ten seconds, two of its three videos watched.
    wallet.Redeem("PayPal", "pp_10", TimeHelper::Now(true) - GameConst::RedeeCondiDuration + 10);
    wallet.IncAdNumber();
    wallet.IncAdNumber();
    g.Bus().Publish(EventRdmWallet{true, "PayPal"});
    g.Frames(0.1);
    // Borrowed from the panel and read again after later frames, so the panel must keep the same
    // row object while it counts down.
    const ItemWallet* row = nullptr;
    for (const auto& r : g.Panels().PanelAs<UIRdmWallet>()->Rows())
        if (r->Data().name == "pp_10") row = r.get();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->State(), EWalletRowState::Condition);
    EXPECT_EQ(row->Root().Find("ContainerCondi/TxtProg")->GetText()->String(), "2/3");
    EXPECT_NEAR(row->Root().Find("ContainerCondi/CondiProg/Fill")->GetFilledImage()->FillAmount(), 2.f / 3, 1e-5);
    EXPECT_EQ(row->TimeText(), "0m 9s");
    g.Frames(3.0);
    EXPECT_EQ(row->TimeText(), "0m 6s");
    // The waits add up to 0.1 + 3.0 + 7.5 = 10.6 s, just past the ten that were left.
    g.Frames(7.5);
    EXPECT_EQ(row->State(), EWalletRowState::Normal);
    RedeemAfterInfo gone;
    // Once the time is up the wallet drops the pending redeem as well, so the row's return to
    // Normal is not merely a change of display.
    EXPECT_FALSE(wallet.TryGetRedeemInfo("PayPal", "pp_10", gone));
}
