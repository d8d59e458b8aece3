// Cash-out from the wallet through the account form against a real pathmerge-rewardd: every way a submission
// can end, the order waiting for its videos, processing after them, and the same after a restart.
#include "engine/io/SqliteDatabase.h"
#include "engine/io/SqliteStatement.h"
#include "engine/platform/TextInput.h"
#include "game/ads/IGameAD.h"
#include "game/sdk/MediationSimulator.h"
#include "game/reward/IFxController.h"
#include "game/rewardclient/RdmApi.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/wallet/IWalletDb.h"
#include "game/wallet/RdmUIController.h"
#include "game/wallet/UICashoutLogin.h"
#include "game/wallet/UIRdmWallet.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/RewardServerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace pm;
using namespace pm::test;
using RdmNS::RdmApi;

namespace {

// Drives a real game and a real reward server process through cash-outs, then checks each ending
// from several sides: the form's message, the balances held by RdmApi, the account and order in
// the wallet store, and the rows in the server's own database. A test starts the server first,
// because the game needs its address, and then credits money and coupons locally. From there the
// usual path is OpenWallet, ChooseItem, Submit, and AwaitReply when a request goes out. Panels are
// reached by reference, so the game must have built them before a helper touches them.
constexpr const char* kAccount = "player.one@example.com";

// Keeps one started game with a tip listener. The listener captures this, so an instance has to
// stay where it was constructed.
struct CashoutGame {
    CashoutGame(const std::filesystem::path& data, const std::string& url) : game(data, AgainstServer(url)) {
        // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor
        // cannot do that. A failed start is recorded and the test carries on.
        EXPECT_TRUE(game.Start());
        EXPECT_TRUE(game.RunUntil([] { return RdmApi::GetRdmStatus() == RdmStatus::RDM_OPEN; }, 60 * 40));
        // Wallet() dereferences the panel without a check, so the constructor waits here until it
        // exists.
        EXPECT_TRUE(game.RunUntil([this] { return Panels().Panel(UIRdmWallet::kUIName) != nullptr; }));
        // The first start's sign-in pop is not what these tests look at.
        game.CloseSignInPop();
        tips = Bus().Subscribe<EventTip>([this](const EventTip& t) { tipTexts.push_back(t.TipInfo); });
    }
    EventBus& Bus() { return game.Get<EventBus>(); }
    RdmUIController& Panels() { return dynamic_cast<RdmUIController&>(game.Get<IPPUI>()); }
    UIRdmWallet& Wallet() { return *Panels().PanelAs<UIRdmWallet>(); }
    UICashoutLogin& Form() { return *Panels().PanelAs<UICashoutLogin>(); }
    bool Open(const char* panel) { return Panels().Panel(panel)->Root().ActiveSelf(); }

    // Adds to the balance instead of setting it: 45 credited on top of a remaining 10 gives 55.
    void Credit(const std::string& currency, float amount) { game.Get<IFxController>().LocalAddMoney(currency, amount); }
    void OpenWallet(const std::string& currency) {
        Bus().Publish(EventRdmWallet{true, currency});
        game.Frames(30);
    }
    ItemWallet& Row(const std::string& item) {
        for (const auto& row : Wallet().Rows())
            if (row->Data().name == item) return *row;
        // There is no row to return a reference to, so a missing item ends the test with its name
        // in the exception.
        throw std::runtime_error("no row " + item);
    }
    // The wallet row's cash-out button, then the form opens on that item.
    void ChooseItem(const std::string& item) {
        game.Tap(Row(item).BtnRedeem().Root());
        game.Frames(30);
    }
    void Type(TextField& field, const std::string& text) {
        game.Tap(field.Root());
        game.Frames(2);
        // The form opens with the last account filled in, and new text would be added to it. One
        // Backspace goes out for each character, not each byte, counted once before the first
        // press.
        for (size_t i = TextField::CharCount(field.GetText()); i > 0; --i) game.Get<TextInput>().Press(TextKey::Backspace);
        game.Get<TextInput>().Type(text);
        game.Frames(2);
    }
    // Does not wait for an outcome. Follow it with AwaitReply when a request is sent, or with a
    // few plain frames when the form itself refuses.
    void Submit(const std::string& account, const std::string& again) {
        Type(Form().InputAccount(), account);
        Type(Form().InputEmail(), again);
        game.Tap(*game.GetEngine().UIRoot().Find("UICashoutLogin/Card/BtnSure"));
    }
    // Frames until the blocker is down again (the reply came).
    void AwaitReply() {
        // The blocker needs these frames to come up. Without them Blocked() could still be false
        // from before the tap, and the wait below would end at once.
        game.Frames(2);
        EXPECT_TRUE(game.RunUntil([this] { return !Form().Blocked(); }, 60 * 30));
        game.Frames(30);
    }

    // Declared before the subscription so that it is destroyed after it, while the bus is still
    // there.
    HeadlessGame game;
    Subscription tips;
    std::vector<std::string> tipTexts;
};

// Reviews the server has stored, read from its own file.
int64_t ReviewCount(const std::filesystem::path& db) {
    SqliteDatabase reviews(db, false);
    // The server process may hold the file locked at this moment, so the read waits up to two
    // seconds for it.
    reviews.SetBusyTimeout(2000);
    SqliteStatement count = reviews.Prepare("SELECT COUNT(*) FROM reviews");
    // COUNT gives a row even for an empty table, so -1 means the query gave none and cannot be
    // mistaken for zero reviews.
    return count.Step() ? count.ColumnInt64(0) : -1;
}

}  // namespace

TEST(Cashout, AnOrderWaitsForItsVideosThenProcessesAndARestartShowsTheSame) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    {
        // The inner block destroys this game before the second one opens the same data folder. The
        // server is declared outside it and keeps running across the restart.
        CashoutGame g(dir / "data", server.BaseUrl());
        g.Credit("PayPal", 12.5f);
        g.Credit("Custom_Coupon", 2);
        g.OpenWallet("PayPal");
        EXPECT_EQ(g.Wallet().TxtCurAmount().String(), "$12.50");
        g.ChooseItem("pp_10");
        ASSERT_TRUE(g.Open("UICashoutLogin"));
        EXPECT_FALSE(g.Open("UIRdmWallet"));
        g.Submit(kAccount, kAccount);
        g.AwaitReply();

        EXPECT_EQ(ReviewCount(dir / "reviews.db"), 1);
        // 12.50 less the 10 of the order. One of the two coupons goes with it.
        EXPECT_NEAR(RdmApi::GetCash("PayPal"), 2.5f, 1e-4);
        EXPECT_EQ(RdmApi::GetCash("Custom_Coupon"), 1.f);
        EXPECT_FALSE(g.Open("UICashoutLogin"));
        ASSERT_TRUE(g.Open("UIRdmWallet"));  // back on the item's currency
        g.game.Frames(10);
        ItemWallet& row = g.Row("pp_10");
        EXPECT_EQ(row.State(), EWalletRowState::Condition);
        EXPECT_EQ(g.game.GetEngine().UIRoot().FindDeep("TxtProg")->GetText()->String(), "0/3");
        EXPECT_EQ(g.game.Get<IWalletDb>().PPEmail(), std::optional<std::string>(kAccount));

        // Three rewarded videos watched in the game.
        g.Wallet().OnBtnClose();
        g.game.Frames(30);
        IGameAD& ads = g.game.Get<IGameAD>();
        auto& simulator = g.game.Get<MediationSimulator>();
        for (int video = 0; video < 3; ++video) {
            ASSERT_TRUE(g.game.RunUntil([&] { return ads.IsRewardReadyAD(); }, 60 * 20));
            // The video is shown for a prop, not for the cash-out, and still counts towards the
            // order's three.
            ads.ShowRewardAd("ShuffleProp", false);
            g.game.Frames(2);
            // If no video were showing, the wait below would pass immediately and the loop would
            // count a video nobody watched.
            ASSERT_TRUE(simulator.IsShowing());
            ASSERT_TRUE(g.game.RunUntil([&] { return !simulator.IsShowing(); }, 60 * 30));
            g.game.Frames(30);
        }
        g.OpenWallet("PayPal");
        EXPECT_EQ(g.Row("pp_10").State(), EWalletRowState::Processing);
    }
    CashoutGame again(dir / "data", server.BaseUrl());
    again.OpenWallet("PayPal");
    EXPECT_EQ(again.Row("pp_10").State(), EWalletRowState::Processing);
    // Nothing is credited after the restart, so this balance can only come from what the first
    // game left behind.
    EXPECT_NEAR(RdmApi::GetCash("PayPal"), 2.5f, 1e-4);
}

TEST(Cashout, EverySubmissionEndsWithItsMessage) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    CashoutGame g(dir / "data", server.BaseUrl());
    g.Credit("PayPal", 20);

    // No coupon: the coupon tip instead of the form, the account kept.
    g.OpenWallet("PayPal");
    g.ChooseItem("pp_10");
    g.Submit(kAccount, kAccount);
    g.game.Frames(30);
    EXPECT_FALSE(g.Open("UICashoutLogin"));
    EXPECT_TRUE(g.Open("UICouponTip"));
    EXPECT_EQ(g.game.Get<IWalletDb>().PPEmail(), std::optional<std::string>(kAccount));
    g.game.Tap(*g.game.GetEngine().UIRoot().Find("UICouponTip/Card/BtnClose"));
    g.game.Frames(30);
    EXPECT_FALSE(g.Open("UICouponTip"));

    g.Credit("Custom_Coupon", 3);
    struct Case {
        const char* account;
        const char* again;
        const char* message;
    };
    // The first pair differs by one trailing space, so the entries are compared untrimmed. The
    // other two pairs match and fail on format: a one-letter ending, and an empty address.
    const Case refusedHere[] = {
        {kAccount, "player.one@example.com ", "The account number that needs to be entered twice is the same"},
        {"player.one@example.c", "player.one@example.c", "Incorrect email address format. It should be user@example.com"},
        {"", "", "Incorrect email address format. It should be user@example.com"},
    };
    for (const Case& c : refusedHere) {
        g.OpenWallet("PayPal");
        g.ChooseItem("pp_10");
        // The form offers whatever the previous round stored, even if it was refused. The second
        // round therefore starts with the address that ends in a space.
        EXPECT_EQ(g.Form().InputAccount().GetText(), g.game.Get<IWalletDb>().PPEmail().value_or(""));
        g.Submit(c.account, c.again);
        g.game.Frames(30);
        EXPECT_EQ(g.Form().Message(), c.message) << c.again;
        EXPECT_FALSE(g.Form().Blocked());
        // The second entry is stored although the form refused it. After the empty case the store
        // holds an empty string, which is not the same as holding no account.
        EXPECT_EQ(g.game.Get<IWalletDb>().PPEmail(), std::optional<std::string>(c.again));
        g.Form().OnBtnOk();
        g.Form().OnBtnClose();
        g.game.Frames(30);
    }
    EXPECT_EQ(ReviewCount(dir / "reviews.db"), 0);
    EXPECT_EQ(RdmApi::GetCash("Custom_Coupon"), 3.f);

    // Refused by the server (an item it does not know): no coupon spent, no order.
    g.Bus().Publish(EventRdmCashOut{true, RdmItem{"PayPal", "pp_unknown", 10, {}}});
    g.game.Frames(30);
    g.Submit(kAccount, kAccount);
    g.AwaitReply();
    // A refusal by the server shows the same text as a server that cannot be reached, so the
    // message alone does not tell them apart.
    EXPECT_EQ(g.Form().Message(), "Server not responding");
    EXPECT_EQ(RdmApi::GetCash("Custom_Coupon"), 3.f);
    RedeemAfterInfo none;
    EXPECT_FALSE(g.game.Get<IWalletDb>().TryGetRedeemInfo("PayPal", "pp_unknown", none));
    g.Form().OnBtnOk();
    g.Form().OnBtnClose();
    g.game.Frames(30);

    // Accepted.
    g.OpenWallet("PayPal");
    g.ChooseItem("pp_10");
    g.Submit(kAccount, kAccount);
    g.AwaitReply();
    EXPECT_EQ(ReviewCount(dir / "reviews.db"), 1);
    EXPECT_EQ(RdmApi::GetCash("Custom_Coupon"), 2.f);
    EXPECT_TRUE(g.game.Get<IWalletDb>().TryGetRedeemInfo("PayPal", "pp_10", none));
    g.Wallet().OnBtnClose();
    g.game.Frames(30);

    // The server gone: the transport fails, the blocker comes down, nothing is spent.
    server.Stop();
    // The accepted order left 10 of the first 20, so this makes 55, the amount that must still be
    // there after the failed request.
    g.Credit("PayPal", 45);
    g.OpenWallet("PayPal");
    g.ChooseItem("pp_50");
    ASSERT_TRUE(g.Open("UICashoutLogin"));
    g.Submit(kAccount, kAccount);
    g.AwaitReply();
    EXPECT_EQ(g.Form().Message(), "Server not responding");
    EXPECT_EQ(RdmApi::GetCash("Custom_Coupon"), 2.f);
    EXPECT_NEAR(RdmApi::GetCash("PayPal"), 55.f, 1e-4);
}

TEST(Cashout, AThirtyThousandCharacterAddressIsRefusedWithAMessage) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    CashoutGame g(dir / "data", server.BaseUrl());
    g.Credit("PayPal", 20);
    g.Credit("Custom_Coupon", 1);
    g.OpenWallet("PayPal");
    g.ChooseItem("pp_10");
    std::string huge(30000, 'a');
    huge += "@example.com";
    // Both fields cut the text at their limit, which drops the end with the @ sign. The entries
    // still match, so the format check is the one that refuses them.
    g.Submit(huge, huge);
    g.game.Frames(30);
    EXPECT_EQ(TextField::CharCount(g.Form().InputAccount().GetText()), TextField::kMaxChars);
    EXPECT_NE(std::find(g.tipTexts.begin(), g.tipTexts.end(), "An account has at most 254 characters"),
              g.tipTexts.end());
    EXPECT_EQ(g.Form().Message(), "Incorrect email address format. It should be user@example.com");
    EXPECT_EQ(ReviewCount(dir / "reviews.db"), 0);
}

TEST(Cashout, TheWholeBalanceFormIsTakenWithinTheServersLimits) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    CashoutGame g(dir / "data", server.BaseUrl());
    struct Outcome {
        int successes = 0;
        std::string failure;
    };
    // Calls the API directly, without the form. Both callbacks write into the caller's Outcome,
    // which must outlive the request. If neither arrives in time, it keeps zero successes and an
    // empty failure, and the checks after it fail.
    auto send = [&](Outcome& outcome) {
        RdmApi::SendReviewWithAllAmount(
            kAccount, kAccount, "Amazon", [&outcome](const std::string&, int64_t) { ++outcome.successes; },
            [&outcome](int64_t, const std::string& message) { outcome.failure = message; });
        g.game.RunUntil([&] { return outcome.successes > 0 || !outcome.failure.empty(); }, 60 * 30);
    };

    g.Credit("Amazon", 0.5f);
    Outcome tooSmall;
    send(tooSmall);
    EXPECT_NE(tooSmall.failure.find("below the whole-balance minimum"), std::string::npos) << tooSmall.failure;
    EXPECT_NEAR(RdmApi::GetCash("Amazon"), 0.5f, 1e-4);

    // Together with the 0.5 that the refused attempt left untouched this is 12.5, and the whole of
    // it is taken.
    g.Credit("Amazon", 12);
    Outcome whole;
    send(whole);
    EXPECT_EQ(whole.successes, 1) << whole.failure;
    EXPECT_NEAR(RdmApi::GetCash("Amazon"), 0.f, 1e-4);
    EXPECT_EQ(ReviewCount(dir / "reviews.db"), 1);
}
