// The wallet store: order states and IsCanCashout against a real reward client, advert counting, a repeated
// redeem, and what a restart reads back.
#include "game/persist/WriteableManager.h"
#include "game/shell/GameConst.h"
#include "game/wallet/WalletDbController.h"
#include "tests/game/rewardclient/RewardClientKit.h"

using namespace pm;
using namespace pm::test;

namespace {

constexpr int64_t kNow = 1'767'225'600;

// Runs the wallet store beside a live reward client: the client holds the balances, the store
// holds the orders and accounts. IsCanCashout() needs both, so set-up brings the client to its
// open state before the store is created.
struct WalletDbTest : RewardClientFixture {
    void SetUp() override {
        // The configuration has to be in place before the client starts, as it is loaded during
        // the steps below.
        server.SetConfigReply(FakeReply::Json(TwoCurrencyConfig()));
        UseServer();
        CreateSdk();
        OpenOutcome outcome;
        Init(outcome);
        RunUntilLoaded();
        ASSERT_EQ(RdmNS::RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN);
        Reopen();
    }
    WalletDbController& Reopen() {
        // The wallet refers to the store, so it must go before the store is replaced. The result
        // then comes from what was written to the same folder.
        wallet.reset();
        store = std::make_unique<WriteableManager>(dir.Path());
        // EXPECT is used because ASSERT cannot be used in a function that returns a value.
        EXPECT_FALSE(store->Start().Get().has_value());
        wallet = std::make_unique<WalletDbController>(*store);
        return *wallet;
    }
    // Adds to the client's balance and leaves the wallet's documents alone.
    void Credit(const std::string& currency, float value) {
        RdmNS::RdmApi::CollectCash(CanShowResult::Success(currency, true, PickCondition::direct, CoinRuleType::Unknow, value));
    }
    // A missing order fails the test but still returns a default record, so the caller's own
    // checks go on.
    RedeemAfterInfo Info(const std::string& currency, const std::string& name) {
        RedeemAfterInfo info;
        EXPECT_TRUE(wallet->TryGetRedeemInfo(currency, name, info)) << name;
        return info;
    }

    std::unique_ptr<WriteableManager> store;
    std::unique_ptr<WalletDbController> wallet;
};

TEST_F(WalletDbTest, FirstStartStoresBothDocumentsWithoutAccounts) {
    EXPECT_FALSE(wallet->PPEmail().has_value());
    EXPECT_FALSE(wallet->AmaEmail().has_value());
    // Both currencies share one collection: id 1 is PayPal and id 2 is Amazon. An account not yet
    // entered is stored as null, which differs from an empty string.
    auto amazon = store->Db().Find("PPRedeemData", 2);
    ASSERT_TRUE(amazon.has_value());
    EXPECT_TRUE((*amazon)["RedeemEmail"].is_null());
    EXPECT_TRUE((*amazon)["RedeemItems"].empty());
    EXPECT_TRUE(store->Db().Find("PPRedeemData", 1).has_value());
}

TEST_F(WalletDbTest, OrdersOfEveryStateStopAnItemCountingForCashOut) {
    EXPECT_FALSE(wallet->IsCanCashout());
    Credit("PayPal", 9.99f);
    EXPECT_FALSE(wallet->IsCanCashout());
    // Brings the balance from 9.99 to 10, just enough for pp10.
    Credit("PayPal", 0.01f);
    EXPECT_TRUE(wallet->IsCanCashout());  // pp10's other conditions do not count

    wallet->Redeem("PayPal", "pp10", kNow);  // waiting
    EXPECT_FALSE(wallet->IsCanCashout());
    Credit("Amazon", 25);
    EXPECT_TRUE(wallet->IsCanCashout());  // another item, of the other currency
    wallet->Redeem("Amazon", "am25", kNow);
    wallet->RedeemCondiSuc("Amazon", "am25", kNow);  // processing
    EXPECT_FALSE(wallet->IsCanCashout());
    // The deadline is the given time plus RedeemDesDuration, so this one lands at kNow - 10,
    // already past. A finished order still blocks its item and still counts as redeemed.
    wallet->RedeemCondiSuc("PayPal", "pp10", kNow - GameConst::RedeemDesDuration - 10);  // finished
    EXPECT_FALSE(wallet->IsCanCashout());
    EXPECT_TRUE(wallet->IsRedeem("PayPal", "pp10"));

    // With the 10 credited earlier this makes 50.
    Credit("PayPal", 40);
    EXPECT_TRUE(wallet->IsCanCashout());  // pp50 is covered now

    // A failed order is removed rather than marked, so the lookup finds nothing.
    wallet->RedeemCondiFail("Amazon", "am25");
    EXPECT_FALSE(wallet->IsRedeem("Amazon", "am25"));
    RedeemAfterInfo none;
    EXPECT_FALSE(wallet->TryGetRedeemInfo("Amazon", "am25", none));
}

TEST_F(WalletDbTest, AdvertsCountOnlyForWaitingOrders) {
    wallet->Redeem("PayPal", "pp10", kNow);
    wallet->Redeem("Amazon", "am25", kNow);
    wallet->RedeemCondiSuc("Amazon", "am25", kNow);
    // pp10 is still waiting and takes both adverts; am25 has moved to processing and stays at 0.
    wallet->IncAdNumber();
    wallet->IncAdNumber();
    EXPECT_EQ(Info("PayPal", "pp10").AdNumber, 2);
    EXPECT_EQ(Info("Amazon", "am25").AdNumber, 0);
    EXPECT_EQ(Info("Amazon", "am25").TimeStamp_Des, kNow + GameConst::RedeemDesDuration);
}

TEST_F(WalletDbTest, RedeemAgainResetsOnlyTheDeadline) {
    wallet->Redeem("PayPal", "pp10", kNow);
    wallet->IncAdNumber();
    wallet->RedeemCondiSuc("PayPal", "missing", kNow);  // no order: nothing happens
    // A second redeem updates the existing order: its deadline moves on by 100 seconds, the advert
    // count stays at 1 and the list still holds one entry.
    wallet->Redeem("PayPal", "pp10", kNow + 100);
    RedeemAfterInfo info = Info("PayPal", "pp10");
    EXPECT_EQ(info.TimeStamp_Condi, kNow + 100 + GameConst::RedeeCondiDuration);
    EXPECT_EQ(info.AdNumber, 1);
    EXPECT_EQ(info.TimeStamp_Des, 0);
    EXPECT_EQ(store->Db().Find("PPRedeemData", 1)->at("RedeemItems").size(), 1u);
}

TEST_F(WalletDbTest, ARestartReadsAccountsAndOrdersBack) {
    wallet->UpdateEmail("PayPal", "player@example.com");
    // An empty address is stored as it is and must not come back as a missing one.
    wallet->UpdateEmail("Amazon", "");
    wallet->Redeem("PayPal", "pp10", kNow);
    wallet->IncAdNumber();
    wallet->Redeem("Amazon", "am25", kNow);
    wallet->RedeemCondiSuc("Amazon", "am25", kNow + 5);

    // Reopen() also replaces the wallet member, so the Info() calls below read through the new
    // controller.
    WalletDbController& again = Reopen();
    EXPECT_EQ(again.PPEmail(), std::optional<std::string>("player@example.com"));
    EXPECT_EQ(again.AmaEmail(), std::optional<std::string>(""));
    EXPECT_EQ(Info("PayPal", "pp10").AdNumber, 1);
    EXPECT_EQ(Info("PayPal", "pp10").TimeStamp_Condi, kNow + GameConst::RedeeCondiDuration);
    EXPECT_EQ(Info("Amazon", "am25").TimeStamp_Des, kNow + 5 + GameConst::RedeemDesDuration);
}

}  // namespace
