/*
 * Flies reward coins from a start to a target in virtual time and checks their number, path,
 * picture and reports. A play call divides the amount over at most ten coins, which scatter round
 * the start, fly one after another, report their share on landing, and return to a pool that the
 * controller keeps. The tests read that pool directly, since it holds idle and flying coins alike,
 * and step time by the length of a whole flight. Each controller starts with an empty pool, so its
 * size tells how many coins were ever made.
 */
#include "game/reward/RewardAnimationController.h"
#include "tests/game/reward/EffectsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pm;
using namespace pm::test;

namespace {

struct Flights : EffectsWorld {
    CountingAudio audio;
    RewardAnimationController controller{assets, audio, cameras, roots, tweener, scheduler, random};

    // A coin is active from the start of its flight until it is taken back, so this counts the
    // coins in use and leaves out idle ones.
    int ActiveCoins() const {
        return static_cast<int>(std::count_if(controller.Coins().begin(), controller.Coins().end(),
                                              [](const auto& c) { return c->GetNode()->ActiveSelf(); }));
    }
};

// Scatter, the last coin's wait, the flight, the fade and the burst: every coin of ten has landed and gone.
constexpr double kWholeFlight = 0.3 + 9 * 0.05 + 0.5 + 0.2 + 0.5 + 0.1;

}  // namespace

TEST(RewardAnimation, CoinsPerFlightAndWhatEachLandingReports) {
    struct Case {
        int num;
        int coins;
        int step;
    };
    // Up to ten, each coin stands for 1. An amount of 25 is capped at ten coins, and the
    // whole-number share 25 / 10 gives 2 for each landing. Zero makes no coins and no reports.
    for (Case c : {Case{0, 0, 0}, Case{3, 3, 1}, Case{25, 10, 2}}) {
        Flights f;
        std::vector<int> reports;
        f.controller.PlayPPAnim({2, 6, 0}, c.num, [&](int v) { reports.push_back(v); });
        EXPECT_EQ(f.audio.flies, 1) << "the sound plays for every flight, with or without coins";
        EXPECT_EQ(f.ActiveCoins(), c.coins) << c.num;
        // Scattering takes 0.3 seconds and the flight 0.5, so the earliest possible landing is at
        // 0.8.
        f.RunFor(0.75);
        EXPECT_TRUE(reports.empty()) << "no coin lands before it has scattered and flown";
        f.RunFor(kWholeFlight);
        EXPECT_EQ(reports, std::vector<int>(static_cast<size_t>(c.coins), c.step)) << c.num;
        EXPECT_EQ(f.ActiveCoins(), 0) << "every coin went back to the pool";
        EXPECT_EQ(static_cast<int>(f.controller.Coins().size()), c.coins);
    }
}

TEST(RewardAnimation, CoinsScatterRoundTheStartAndLandOnTheTarget) {
    Flights f;
    const Vec3 start{-2, -3, 0}, target{3, 7, 0};
    std::vector<Vec2> landed;
    std::vector<EffCoinPrefab*> coins;
    f.controller.PlayAmazonAnim(start, target, 10, [&](int) {
        // Each landing records all ten coins, so the first ten entries show where they were when
        // the first one landed. That coin is still on the target then; by the end of the run it
        // has faded and gone back.
        for (auto& c : f.controller.Coins()) landed.push_back(c->GetNode()->Position().XY());
    });
    for (auto& c : f.controller.Coins()) {
        EXPECT_TRUE(Near(c->GetNode()->Position().XY(), f.Canvas(start))) << "every coin starts at the start";
        EXPECT_EQ(c->Icon()->GetSprite()->Color().a, 0.f) << "and fades in from transparent";
    }
    f.RunFor(0.3);
    // One more frame makes sure the scatter has finished, whatever rounding the 0.3 seconds leave.
    // The coins should then be fully opaque and inside the scatter radius.
    f.Frame();
    for (auto& c : f.controller.Coins()) {
        Vec2 d = c->GetNode()->Position().XY() - f.Canvas(start);
        EXPECT_LE(d.Length(), RewardAnimationController::kScatterRadius + 0.01f);
        EXPECT_EQ(c->Icon()->GetSprite()->Color().a, 1.f);
    }
    f.RunFor(kWholeFlight);
    ASSERT_FALSE(landed.empty());
    // The first coin to land reports while it sits on the target.
    EXPECT_TRUE(std::any_of(landed.begin(), landed.begin() + 10, [&](Vec2 p) { return Near(p, f.Canvas(target)); }));
}

TEST(RewardAnimation, EachKindShowsItsOwnCoinWithOrWithoutAStart) {
    Flights f;
    using Play = std::function<void(RewardAnimationController&)>;
    const Vec3 s{1, 1, 0}, t{0, 8, 0};
    struct Case {
        Play play;
        int sprite;
    };
    // The number is the coin's place in its sprite list: 0 for PayPal, 1 for pieces, 2 for Amazon
    // and 3 for coupons. The forms with and without a start must pick the same picture, and
    // passing no callback is allowed.
    const Case cases[] = {
        {[&](auto& c) { c.PlayPPAnim(t, 1, nullptr); }, 0},
        {[&](auto& c) { c.PlayFragAnim(t, 1, nullptr); }, 1},
        {[&](auto& c) { c.PlayAmazonAnim(t, 1, nullptr); }, 2},
        {[&](auto& c) { c.PlayCouponAnim(t, 1, nullptr); }, 3},
        {[&](auto& c) { c.PlayPPAnim(s, t, 1, nullptr); }, 0},
        {[&](auto& c) { c.PlayFragAnim(s, t, 1, nullptr); }, 1},
        {[&](auto& c) { c.PlayAmazonAnim(s, t, 1, nullptr); }, 2},
        {[&](auto& c) { c.PlayCouponAnim(s, t, 1, nullptr); }, 3},
    };
    for (const Case& c : cases) {
        c.play(f.controller);
        // The first coin is the only one, because each flight ends before the next begins and its
        // coin is used again.
        EffCoinPrefab& coin = *f.controller.Coins().front();
        ASSERT_EQ(coin.sprites.size(), 4u);
        EXPECT_EQ(coin.Icon()->GetSprite()->Frame().texture, coin.sprites[static_cast<size_t>(c.sprite)].texture);
        f.RunFor(kWholeFlight);
    }
    EXPECT_EQ(f.controller.Coins().size(), 1u) << "one coin at a time, reused every time";
}

TEST(RewardAnimation, AFlightDuringAnotherTakesIdleCoinsFirstAndNewOnesOnlyWhenNoneIsIdle) {
    Flights f;
    f.controller.PlayPPAnim({0, 5, 0}, 3, nullptr);
    f.RunFor(kWholeFlight);
    f.controller.PlayPPAnim({0, 5, 0}, 5, nullptr);
    EXPECT_EQ(f.controller.Coins().size(), 5u) << "three idle coins reused, two made";
    // The pool grows by what is lacking: three idle coins and two new ones made five, and with all
    // five in the air two more make seven.
    f.controller.PlayPPAnim({0, 5, 0}, 2, nullptr);
    EXPECT_EQ(f.controller.Coins().size(), 7u) << "all five are flying";
    EXPECT_EQ(f.ActiveCoins(), 7);
    f.controller.UnSpawnGmAll();
    EXPECT_EQ(f.ActiveCoins(), 0);
    // Time runs on after the recall to show that the interrupted flights do not wake their coins
    // again.
    f.RunFor(kWholeFlight);
    EXPECT_EQ(f.ActiveCoins(), 0) << "coins taken back mid-flight stay idle";
}

// Each flight keeps its own amount and callback, so a later flight cannot change what an earlier one reports.
TEST(RewardAnimation, OverlappingFlightsEachReportTheirOwnAmount) {
    Flights f;
    int first = 0, second = 0;
    f.controller.PlayPPAnim({0, 5, 0}, 20, [&](int v) { first += v; });
    // At 0.1 seconds the first flight is still scattering, so all its landings come after the
    // second flight has begun. Ten coins of 2 must still add up to 20, and the single coin of the
    // second must give 1.
    f.RunFor(0.1);
    f.controller.PlayAmazonAnim({2, 5, 0}, 1, [&](int v) { second += v; });
    f.RunFor(kWholeFlight);
    EXPECT_EQ(first, 20);
    EXPECT_EQ(second, 1);
}

TEST(RewardAnimation, TheOverlayDrawsAboveEveryPanelAndGoesWithTheController) {
    EffectsWorld w;
    CountingAudio audio;
    {
        RewardAnimationController controller{w.assets, audio, w.cameras, w.roots, w.tweener, w.scheduler, w.random};
        Node* overlay = w.ui.Find("EffCoinPrent");
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->SortingOrder(), 10000);
        controller.PlayPPAnim({0, 5, 0}, 4, nullptr);
        // Five frames are about 83 ms, so the controller is destroyed while its coins are still
        // scattering and their tweens are running.
        w.Frames(5);
    }
    EXPECT_EQ(w.ui.Find("EffCoinPrent"), nullptr);
    w.RunFor(kWholeFlight);  // the flights ended with it: nothing resumes into the gone coins
    // A tween left behind would still be moving a node that no longer exists, so none may remain
    // active.
    EXPECT_EQ(w.tweener.ActiveCount(), 0u);
}
