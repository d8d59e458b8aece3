/*
 * Plays the board and reward effects in virtual time and looks at the scene nodes to see what
 * shows, where and for how long. The controller preloads its instances into pools under named
 * holder nodes, some below the world root and some below the interface root. Playing an effect
 * activates an instance, and when it ends the instance goes back inactive. The tests therefore
 * read active children for what is playing and the pool counts for what was returned or newly
 * made.
 */
#include "game/reward/EffectController.h"
#include "tests/game/reward/EffectsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pm;
using namespace pm::test;

namespace {

// Every test that uses this fixture starts with the pools filled, because the constructor steps
// frames until the preload is done, for at most two virtual seconds. The level bar is declared
// before the controller, which takes it at construction.
struct Effects : EffectsWorld {
    LevelBarUI bar;
    EffectController controller{assets, cameras, bar, roots, tweener, scheduler, random};

    Effects() {
        auto preload = controller.PreLoad();
        RunUntil([&] { return preload.IsDone(); }, 2.0);
        preload.Get();
    }

    // The effects of a holder that are playing.
    static std::vector<Node*> Playing(Node& holder) {
        std::vector<Node*> out;
        // Idle instances stay in the holder as inactive children, so being active is what marks
        // one as playing.
        for (const auto& c : holder.Children())
            if (c->ActiveSelf()) out.push_back(c.get());
        return out;
    }
};

}  // namespace

TEST(Effects, PreloadFillsEveryPoolUnderItsNamedHolder) {
    Effects e;
    struct Case {
        ParticlePool* pool;
        const char* holder;
        size_t count;
        bool overInterface;
    };
    // The last column chooses the root to search: level-up fireworks belong over the interface,
    // the other three pools on the board. Comparing addresses proves that the pool really uses the
    // node of that name.
    for (Case c : {Case{e.controller.LevelUpEffectPool(), "[LevelUpEffect]", 3, true},
                   Case{e.controller.MergeEffectPool(), "[MergeEffect]", 3, false},
                   Case{e.controller.SelectEffectPool(), "[SelectEffect]", 10, false},
                   Case{e.controller.AmFlyEffectPool(), "[AmFlyEffectPool]", 2, false}}) {
        ASSERT_NE(c.pool, nullptr) << c.holder;
        EXPECT_EQ(c.pool->IdleCount(), c.count) << c.holder;
        EXPECT_EQ(&c.pool->Holder(), (c.overInterface ? e.ui : e.world).Find(c.holder)) << c.holder;
    }
    ASSERT_NE(e.controller.DollerFallPool(), nullptr);
    EXPECT_EQ(e.controller.DollerFallPool()->Holder(), e.ui.Find("[DollerFall]"));
    ASSERT_NE(e.controller.Firework(), nullptr);
    EXPECT_FALSE(e.controller.Firework()->IsAlive());
}

TEST(Effects, TwoMergesInOneBurstUseTwoInstancesInTheMergedColourAndBothGoBack) {
    Effects e;
    const Rgba color{0.2f, 0.8f, 0.4f, 1};
    // The second merge comes one frame, about 17 ms, after the first, so both are still inside the
    // 30 ms wait when the holder is checked. Another 40 ms brings both past it.
    e.controller.PlayMergeEffect({1, 2, 0}, color).Detach();
    e.Frame();
    e.controller.PlayMergeEffect({-1, 0, 0}, color).Detach();
    Node& holder = *e.world.Find("[MergeEffect]");
    EXPECT_TRUE(Effects::Playing(holder).empty()) << "a merge burst waits 30 ms";
    e.RunFor(0.04);
    auto playing = Effects::Playing(holder);
    ASSERT_EQ(playing.size(), 2u);
    // Either child may hold the first merge, so the check does not depend on which instance the
    // pool hands out.
    EXPECT_TRUE(playing[0]->Position() == (Vec3{1, 2, 0}) || playing[1]->Position() == (Vec3{1, 2, 0}));
    for (Node* effect : playing) {
        Node* particle = effect->FindDeep("Particle");
        ASSERT_NE(particle, nullptr);
        EXPECT_FLOAT_EQ(particle->GetSprite()->Color().g, 0.8f);
    }
    e.RunFor(1.0);
    EXPECT_TRUE(Effects::Playing(holder).empty());
    EXPECT_EQ(e.controller.MergeEffectPool()->IdleCount(), 3u);
    EXPECT_EQ(e.controller.MergeEffectPool()->CreatedCount(), 3u) << "no instance made beyond the preloaded";
}

TEST(Effects, ALevelUpPlaysThreeFireworks100MsApartAtTheLevelBarsPoints) {
    Effects e;
    Node& holder = *e.ui.Find("[LevelUpEffect]");
    e.controller.PlayLevelUpEffect();
    // Where the fireworks are, in the order they started.
    std::vector<Vec2> at;
    auto look = [&] {
        for (Node* n : Effects::Playing(holder))
            if (std::none_of(at.begin(), at.end(), [&](Vec2 p) { return Near(p, n->Position().XY()); }))
                at.push_back(n->Position().XY());
        return at.size();
    };
    EXPECT_EQ(look(), 1u);
    e.Frames(5);  // 83 ms
    EXPECT_EQ(look(), 1u);
    e.Frames(2);  // 117 ms
    EXPECT_EQ(look(), 2u);
    e.Frames(4);  // 183 ms
    EXPECT_EQ(look(), 2u);
    e.Frames(2);  // 217 ms
    ASSERT_EQ(look(), 3u);
    // The holder lies under the interface root, so the level bar's world points are converted to
    // canvas points before comparing.
    EXPECT_TRUE(Near(at[0], e.Canvas(e.bar.pre)));
    EXPECT_TRUE(Near(at[1], e.Canvas(e.bar.center)));
    EXPECT_TRUE(Near(at[2], e.Canvas(e.bar.next)));
    EXPECT_EQ(Effects::Playing(holder).size(), 3u);
    auto shown = [&] { return Effects::Playing(holder).size(); };
    e.RunFor(1.5);
    EXPECT_EQ(shown(), 0u);
    EXPECT_EQ(e.controller.LevelUpEffectPool()->CreatedCount(), 3u);
}

TEST(Effects, TheCrashEffectShowsNothing) {
    Effects e;
    e.controller.PlayCrashEffect({0, 0, 0});
    e.RunFor(0.1);
    for (const char* holder : {"[MergeEffect]", "[SelectEffect]", "[AmFlyEffectPool]"})
        EXPECT_TRUE(Effects::Playing(*e.world.Find(holder)).empty()) << holder;
    EXPECT_FALSE(e.controller.Firework()->IsAlive());
}

TEST(Effects, The2048FireworkIsOneInstanceMovedToEachBurst) {
    Effects e;
    ParticleSystem& firework = *e.controller.Firework();
    e.controller.PlayMaxValueEffect({1.8f, -3.6f, 0});
    EXPECT_EQ(firework.Root()->Position(), (Vec3{1.8f, -3.6f, 0}));
    // The particles exist as soon as the call returns, without a frame in between.
    EXPECT_GT(firework.AliveCount(), 40);
    e.RunFor(0.5);
    // The same particle system is moved for the second burst, and the holder's single child at the
    // end proves that no copy was made.
    e.controller.PlayMaxValueEffect({-1.8f, 0, 0});
    EXPECT_EQ(firework.Root()->Position(), (Vec3{-1.8f, 0, 0}));
    e.RunFor(3.0);
    EXPECT_FALSE(firework.IsAlive());
    EXPECT_EQ(e.world.Find("[MaxValueEffect]")->ChildCount(), 1u);
}

TEST(Effects, TheMagicSparkFliesFromStartToEndInOneSecondAndGoesBack) {
    Effects e;
    auto flight = e.controller.PlayAmazonMagicEffect({0, 8, 0}, {1.8f, -1.8f, 0});
    Node& holder = *e.world.Find("[AmFlyEffectPool]");
    ASSERT_EQ(Effects::Playing(holder).size(), 1u);
    // The pointer is still good after the flight, because the pool keeps the node and only
    // deactivates it. Its position also stays at the end point, which lets the landing be checked
    // after the spark has gone back.
    Node* spark = Effects::Playing(holder)[0];
    EXPECT_EQ(spark->Position(), (Vec3{0, 8, 0}));
    // 0.9 seconds is short of the one-second flight, and the next 0.15 brings the total to 1.05,
    // just past it.
    e.RunFor(0.9);
    EXPECT_FALSE(flight.IsDone());
    e.RunFor(0.15);
    EXPECT_TRUE(flight.IsDone());
    EXPECT_TRUE(Near(spark->Position().XY(), {1.8f, -1.8f}, 1e-3f));
    EXPECT_FALSE(spark->ActiveSelf());
    EXPECT_EQ(e.controller.AmFlyEffectPool()->IdleCount(), 2u);
}

TEST(Effects, FallingDollarsPlayAboveTheInterfaceForTheirDurationAndGoBack) {
    Effects e;
    auto fall = e.controller.PlayDollerFall({0, 2, 0});
    Node& holder = *e.ui.Find("[DollerFall]");
    ASSERT_EQ(Effects::Playing(holder).size(), 1u);
    EXPECT_TRUE(Near(Effects::Playing(holder)[0]->Position().XY(), e.Canvas({0, 2, 0})));
    // This is below the 10000 of the reward coins' overlay, so flying coins draw over the falling
    // dollars.
    EXPECT_EQ(holder.SortingOrder(), 9500);
    e.RunFor(1.0);
    EXPECT_FALSE(fall.IsDone());
    e.RunFor(1.0);
    EXPECT_TRUE(fall.IsDone());
    EXPECT_TRUE(Effects::Playing(holder).empty());
}

TEST(Effects, TheControllerTakesItsHoldersWithIt) {
    // The plain world is used here so that the controller can be destroyed while the roots,
    // scheduler and tweener live on.
    EffectsWorld w;
    LevelBarUI bar;
    {
        EffectController controller{w.assets, w.cameras, bar, w.roots, w.tweener, w.scheduler, w.random};
        auto preload = controller.PreLoad();
        w.RunUntil([&] { return preload.IsDone(); }, 2.0);
        // Three frames are about 50 ms, past the 30 ms wait, so the controller is destroyed while
        // a detached merge effect is still under way. Running on afterwards shows that this task
        // does not resume into pools that are gone.
        controller.PlayMergeEffect({0, 0, 0}, Rgba::White()).Detach();
        w.Frames(3);
    }
    EXPECT_EQ(w.world.ChildCount(), 0u);
    EXPECT_EQ(w.ui.ChildCount(), 0u);
    w.RunFor(1.0);  // the merge's wait ends with its owner
}
