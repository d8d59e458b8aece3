// The lucky spin and the phone-prize event in whole games against a real pathmerge-rewardd, through the pointer:
// a spin credits before the wheel turns and lands on its slot, the second spin of a day needs a video, the event's
// draw and sign-in, the address form, and all of it kept across a restart.
#include "engine/platform/TextInput.h"
#include "game/ads/IGameAD.h"
#include "game/prize/FxIphoneUserInfoUI.h"
#include "game/prize/IphoneDbController.h"
#include "game/prize/RdmIphoneMainUI.h"
#include "game/reward/IFxController.h"
#include "game/rewardclient/RdmApi.h"
#include "game/sdk/MediationSimulator.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/spin/SpinDbController.h"
#include "game/spin/UISpin.h"
#include "game/wallet/RdmUIController.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/RewardServerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pm;
using namespace pm::test;
using RdmNS::RdmApi;

namespace {

struct PrizeGame {
    PrizeGame(const std::filesystem::path& data, const std::string& url) : game(data, AgainstServer(url)) {
        EXPECT_TRUE(game.Start());
        EXPECT_TRUE(game.RunUntil([] { return RdmApi::GetRdmStatus() == RdmStatus::RDM_OPEN; }, 60 * 40));
        EXPECT_TRUE(game.RunUntil([this] { return Panels().Panel(UISpin::kUIName) != nullptr; }));
        Bus().Publish(EventRdmDaily{false});
        game.Frames(30);
        tips = Bus().Subscribe<EventTip>([this](const EventTip& t) { tipTexts.push_back(t.TipInfo); });
    }
    EventBus& Bus() { return game.Get<EventBus>(); }
    RdmUIController& Panels() { return dynamic_cast<RdmUIController&>(game.Get<IPPUI>()); }
    UISpin& Spin() { return *Panels().PanelAs<UISpin>(); }
    RdmIphoneMainUI& Phone() { return *Panels().PanelAs<RdmIphoneMainUI>(); }
    FxIphoneUserInfoUI& Form() { return *Panels().PanelAs<FxIphoneUserInfoUI>(); }
    Node& Hud(const char* path) { return *game.GetEngine().UIRoot().Find(std::string("UIGame/TopInfo/") + path); }
    bool Shown(BaseUI& panel) { return panel.Root().ActiveSelf(); }
    void TapAndLook(Node& button) {
        game.Tap(button);
        game.Frames(30);
    }
    // Presses a button that asks for a rewarded video once one is ready, and watches the video to its end.
    void WithVideo(Node& button) {
        IGameAD& ads = game.Get<IGameAD>();
        auto& simulator = game.Get<MediationSimulator>();
        ASSERT_TRUE(game.RunUntil([&] { return ads.IsRewardReadyAD(); }, 60 * 20));
        game.Tap(button);
        ASSERT_TRUE(simulator.IsShowing());
        ASSERT_TRUE(game.RunUntil([&] { return !simulator.IsShowing(); }, 60 * 30));
        game.Frames(10);
    }

    HeadlessGame game;
    Subscription tips;
    std::vector<std::string> tipTexts;
};

float Turned(const Node& wheel) {
    float a = std::fmod(wheel.Rotation().z, 360.f);
    return a < 0 ? a + 360.f : a;
}

}  // namespace

TEST(PrizeScreens, ASpinCreditsFirstLandsOnItsSlotAndTheNextOneThatDayNeedsAVideo) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    {
        PrizeGame g(dir / "game", server.BaseUrl());
        ASSERT_TRUE(g.Hud("Spin").ActiveInHierarchy());
        g.TapAndLook(g.Hud("Spin"));
        UISpin& spin = g.Spin();
        ASSERT_TRUE(g.Shown(spin));
        EXPECT_FALSE(spin.VideoMarkerShown());
        EXPECT_EQ(Turned(spin.Wheel()), 0.f);

        g.game.Tap(spin.SpinButton());
        ASSERT_TRUE(spin.IsSpinning());
        const auto* slot = spin.Config()->GetSpinConfigByIndex(spin.LastIndex());
        ASSERT_NE(slot, nullptr);
        // The prize is in the balance while the wheel still turns; a second tap is not a second spin.
        const float credited = RdmApi::GetCash(slot->Currency);
        EXPECT_GE(credited, slot->Amount);
        const int index = spin.LastIndex();
        g.game.Tap(spin.SpinButton());
        EXPECT_EQ(spin.LastIndex(), index);
        EXPECT_FLOAT_EQ(RdmApi::GetCash(slot->Currency), credited);
        g.game.Frames(60);
        EXPECT_TRUE(spin.IsSpinning());
        EXPECT_EQ(spin.Light().State(), ELightState::ERotaing);
        ASSERT_TRUE(g.game.RunUntil([&] { return !spin.IsSpinning(); }, 120));
        EXPECT_NEAR(Turned(spin.Wheel()), 30.f * index, 0.01f);
        EXPECT_EQ(spin.Light().State(), ELightState::EReward);
        g.game.Frames(5);
        EXPECT_TRUE(spin.VideoMarkerShown());

        // The day's second spin shows a video first, and spins once it has been watched.
        g.WithVideo(spin.SpinButton());
        ASSERT_TRUE(g.game.RunUntil([&] { return !spin.IsSpinning(); }, 200));
        EXPECT_EQ(dynamic_cast<SpinDbController&>(g.game.Get<ISpinDb>()).Data().UnGainCouponTimes, 2);
        g.TapAndLook(spin.ReturnButton());
        EXPECT_FALSE(g.Shown(spin));
    }
    // A restart on the same day: the free spin stays used.
    PrizeGame again(dir / "game", server.BaseUrl());
    again.TapAndLook(again.Hud("Spin"));
    EXPECT_TRUE(again.Spin().VideoMarkerShown());
}

TEST(PrizeScreens, TheEventDrawsOncePerPressSignsInByVideoAndItsClaimEndsItForGood) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    {
        PrizeGame g(dir / "game", server.BaseUrl());
        ASSERT_TRUE(g.Hud("Iphone").ActiveInHierarchy());
        g.TapAndLook(g.Hud("Iphone"));
        RdmIphoneMainUI& phone = g.Phone();
        ASSERT_TRUE(g.Shown(phone));
        for (const char* section : {"Content/Prize", "Content/Signin", "Content/Lucky", "Content/Puzzle"})
            EXPECT_TRUE(phone.Root().Find(section)->ActiveInHierarchy()) << section;
        EXPECT_EQ(phone.Prize().Progress().String(), "0/100");
        EXPECT_EQ(phone.Puzzle().Item(0).Progress().String(), "0/3");
        EXPECT_EQ(phone.Signin().Day(0).Count().String(), "x2");

        // One press, one draw: pressing again while the light runs changes nothing.
        const float pieces = RdmApi::GetCash("iPhone12"), cash = RdmApi::GetCash("PayPal");
        g.game.Tap(phone.Lucky().DrawButton());
        // The game's seed makes this draw one that pays (one draw in a hundred pays nothing).
        ASSERT_TRUE(phone.Lucky().Drawing());
        g.game.Frames(30);
        g.game.Tap(phone.Lucky().DrawButton());
        ASSERT_TRUE(g.game.RunUntil([&] { return !phone.Lucky().Drawing(); }, 240));
        EXPECT_GE(phone.Lucky().SelectedCell(), 0);
        EXPECT_EQ(dynamic_cast<IphoneDbController&>(g.game.Get<IphoneDb>()).Luck().HasLuckTimes, 1);
        EXPECT_TRUE(RdmApi::GetCash("iPhone12") > pieces || RdmApi::GetCash("PayPal") > cash);
        g.game.Frames(5);
        EXPECT_TRUE(phone.Lucky().AdIconShown());

        // Today's sign-in after its video: two pieces, and the day is marked.
        const float before = RdmApi::GetCash("iPhone12");
        g.WithVideo(phone.Signin().SignButton());
        g.game.Frames(10);
        EXPECT_EQ(g.game.Get<IphoneDb>().HasSignDays(), 1);
        EXPECT_FLOAT_EQ(RdmApi::GetCash("iPhone12"), before + 2);
        EXPECT_TRUE(phone.Signin().Day(0).Signed());
        EXPECT_FALSE(phone.Signin().SignButton().GetButton()->interactable);

        // With the pieces collected the prize opens the address form, which asks for every field.
        g.game.Get<IFxController>().LocalAddMoney("iPhone12", 100);
        g.Bus().Publish(EFxPPMoneyChange{100, "iPhone12", {}});
        g.game.Frames(5);
        g.TapAndLook(phone.Prize().GetButton());
        FxIphoneUserInfoUI& form = g.Form();
        ASSERT_TRUE(g.Shown(form));
        EXPECT_FALSE(g.Shown(phone));
        g.game.Tap(form.SaveButton());
        EXPECT_EQ(g.tipTexts.back(), "Please enter address line1");
        const char* values[] = {"1 Harbour Street", "Flat 2", "Portsmouth", "Hampshire", "GB", "PO1 2AB", "Sam",
                                "+44 7700 900123", "sam@example"};
        for (size_t i = 0; i < std::size(values); ++i) {
            g.game.Tap(form.Field(i).Field().Root());
            g.game.Get<TextInput>().Type(values[i]);
            g.game.Frames(2);
        }
        g.game.Tap(form.SaveButton());
        EXPECT_EQ(g.tipTexts.back(), "Incorrect email address format. It should be user@example.com");
        EXPECT_FALSE(g.game.Get<IphoneDb>().IsGetIphone());
        g.game.Tap(form.Field(8).Field().Root());
        g.game.Get<TextInput>().Type(".com");
        g.game.Frames(2);
        g.TapAndLook(form.SaveButton());
        EXPECT_EQ(g.tipTexts.back(), "Congratulation！The iPhone 12 Pro will deliver after 30 working days.");
        EXPECT_TRUE(g.game.Get<IphoneDb>().IsGetIphone());
        EXPECT_FALSE(g.Shown(form));
        EXPECT_FALSE(g.Hud("Iphone").ActiveSelf());
    }
    // From the next start on the event is closed: no button, no panels, its messages unanswered.
    PrizeGame again(dir / "game", server.BaseUrl());
    EXPECT_FALSE(again.Hud("Iphone").ActiveSelf());
    EXPECT_EQ(again.Panels().Panel(RdmIphoneMainUI::kUIName), nullptr);
    again.Bus().Publish(EventIphoneMain{true});
    again.game.Frames(5);
    EXPECT_EQ(again.game.Get<IphoneDb>().HasSignDays(), 1);
}
