// The reward layer of a whole game against a real pathmerge-rewardd.
#include "game/rewardclient/RdmApi.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/RewardServerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace pm;
using namespace pm::test;

namespace {

// Runs a whole game until its reward layer opens, then starts a second one on the same data
// directory with the server stopped, so the stored data has to be enough. Both wait through this
// helper, which gives up after 60 * 40 = 2400 frames.
bool Opens(HeadlessGame& game) {
    return game.RunUntil([] { return RdmNS::RdmApi::GetRdmStatus() == RdmStatus::RDM_OPEN; }, 60 * 40);
}

}  // namespace

TEST(RewardLayer, OpensAgainstTheServerAndAgainFromItsCacheWhenTheServerIsGone) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    {
        HeadlessGame game(dir / "data", AgainstServer(server.BaseUrl()));
        ASSERT_TRUE(game.Start());
        ASSERT_TRUE(Opens(game));
        auto currencies = RdmNS::RdmApi::GetAllCurrency();
        EXPECT_EQ(currencies.front(), "PayPal");
        EXPECT_EQ(currencies.size(), 8u);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "rdm_config.dat"));
    server.Stop();
    // The first game's block has ended, so its directory is free to be reused.
    HeadlessGame offline(dir / "data", AgainstServer(server.BaseUrl()));
    ASSERT_TRUE(offline.Start());
    EXPECT_TRUE(Opens(offline));
}
