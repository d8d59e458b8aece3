/*
 * Runs particle effects built from JSON descriptions on virtual time and checks both the counts
 * they report and the nodes they put in the scene. A test builds an effect with Make, plays it,
 * advances the clock with RunFor or Frame, and finds the living particles as active children of
 * the emitter's node. The last test covers ParticlePool, which lends effects out under one node
 * and parks them under another.
 */
#include "engine/particles/ParticlePool.h"
#include "engine/particles/ParticleSystem.h"
#include "tests/support/VirtualTime.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pm;
using namespace pm::test;
using nlohmann::json;

namespace {

// The scheduler comes from the base class, which is built before these members. Tests declare the
// world before the effect, so the effect is destroyed first.
struct ParticleWorld : VirtualTime {
    AssetLoader assets{PM_BINARY_DIR "/assets", nullptr};
    Random random{3};
    Node root{"Root"};

    std::unique_ptr<ParticleSystem> Make(Node& on, json emitters, const std::string& under = "") {
        return std::make_unique<ParticleSystem>(on, emitters, assets, scheduler, random, under);
    }

    // Inactive "Particle" children are left out, so a node that outlasts its particle is not
    // counted. The pointers are borrowed from the tree.
    static std::vector<Node*> LiveParticles(const Node& emitterNode) {
        std::vector<Node*> out;
        for (const auto& c : emitterNode.Children())
            if (c->Name() == "Particle" && c->ActiveSelf()) out.push_back(c.get());
        return out;
    }
};

// One emitter on the node itself, without a loop and holding at most 8 particles. json::array is
// spelled out because nlohmann::json may turn a bare brace list into an object, depending on its
// shape.
json Burst(int count, float life) {
    return json::array({{{"node", ""}, {"duration", 1}, {"max", 8}, {"lifetime", life}, {"speed", 0},
                         {"bursts", json::array({{{"time", 0}, {"count", count}}})}}});
}

}  // namespace

TEST(ParticleSystem, ABurstShowsItsParticlesAtOnceAndTheyAllEndWithTheirLife) {
    ParticleWorld w;
    auto fx = w.Make(w.root, Burst(5, 0.5f));
    EXPECT_FALSE(fx->IsAlive());
    fx->Play();
    EXPECT_EQ(fx->AliveCount(), 5);
    EXPECT_EQ(ParticleWorld::LiveParticles(w.root).size(), 5u);
    // 0.4 s is short of the 0.5 s life and 0.6 s is past it; the last step reaches 1.1 s, beyond
    // the emitter's duration of 1.
    w.RunFor(0.4);
    EXPECT_EQ(fx->AliveCount(), 5);
    w.RunFor(0.2);
    EXPECT_EQ(fx->AliveCount(), 0);
    EXPECT_TRUE(ParticleWorld::LiveParticles(w.root).empty());
    w.RunFor(0.5);
    EXPECT_FALSE(fx->IsAlive()) << "one cycle without a loop ends emission";
}

TEST(ParticleSystem, ABurstLargerThanTheMaximumShowsTheMaximum) {
    ParticleWorld w;
    auto fx = w.Make(w.root, Burst(20, 1.f));
    fx->Play();
    EXPECT_EQ(fx->AliveCount(), 8);
}

TEST(ParticleSystem, ARateEmitsThatManyPerSecondAndALoopGoesOnUntilStopped) {
    ParticleWorld w;
    // 20 per second for 2 s gives 40, over four cycles of 0.5 s, give or take one at the edge. The
    // life of 10 s outlasts the 3 s run here, so no particle ends by age.
    auto fx = w.Make(w.root, json::array({{{"node", ""}, {"loop", true}, {"duration", 0.5}, {"max", 100},
                                           {"rate", 20}, {"lifetime", 10}, {"speed", 0}}}));
    fx->Play();
    w.RunFor(2.0);
    EXPECT_NEAR(fx->AliveCount(), 40, 1);
    EXPECT_TRUE(fx->IsEmitting());
    fx->Stop();
    w.RunFor(1.0);
    EXPECT_NEAR(fx->AliveCount(), 40, 1) << "stopping ends emission, not the particles alive";
    fx->Clear();
    EXPECT_EQ(fx->AliveCount(), 0);
    EXPECT_TRUE(ParticleWorld::LiveParticles(w.root).empty());
}

TEST(ParticleSystem, GravityPullsAndSizeAndAlphaFollowTheirCurves) {
    ParticleWorld w;
    // At 1 s of a 2 s life both curves, falling from 1 to 0, are at one half: size 4 becomes 2 and
    // alpha becomes 0.5. The tolerances allow for time moving in frames.
    auto fx = w.Make(w.root, json::array({{{"node", ""}, {"max", 1}, {"lifetime", 2}, {"speed", 0}, {"size", 4},
                                           {"gravity", -10}, {"colors", {"#FF0000"}},
                                           {"sizeOverLife", {{0, 1}, {1, 0}}}, {"alphaOverLife", {{0, 1}, {1, 0}}},
                                           {"bursts", json::array({{{"time", 0}, {"count", 1}}})}}}));
    fx->Play();
    w.RunFor(1.0);
    Node* p = ParticleWorld::LiveParticles(w.root).at(0);
    EXPECT_NEAR(p->Position().y, -5.f, 0.2f);  // half of g t squared
    EXPECT_NEAR(p->GetSprite()->Size().x, 2.f, 0.05f);
    EXPECT_NEAR(p->GetSprite()->Color().a, 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(p->GetSprite()->Color().r, 1.f);
    fx->SetColor({0, 0, 1, 1});
    w.Frame();
    EXPECT_FLOAT_EQ(p->GetSprite()->Color().b, 1.f);
    EXPECT_FLOAT_EQ(p->GetSprite()->Color().r, 0.f);
}

TEST(ParticleSystem, WorldParticlesStayWhereTheyWereEmittedWhileLocalOnesMoveWithTheNode) {
    for (const char* space : {"world", "local"}) {
        ParticleWorld w;
        Node& moving = w.root.AddChild("Moving");
        auto fx = w.Make(moving, json::array({{{"node", ""}, {"space", space}, {"max", 1}, {"lifetime", 5},
                                               {"speed", 0},
                                               {"bursts", json::array({{{"time", 0}, {"count", 1}}})}}}));
        fx->Play();
        // The node moves after the burst. Both kinds of particle are its children, so a world
        // particle has to hold its place against the parent's move: x stays 0, while the local one
        // goes to 10.
        moving.SetPosition({10, 0, 0});
        w.Frame();
        Node* p = ParticleWorld::LiveParticles(moving).at(0);
        EXPECT_NEAR(p->WorldPosition().x, std::string(space) == "world" ? 0.f : 10.f, 1e-4f) << space;
    }
}

TEST(ParticleSystem, OnlyTheEmittersUnderTheGivenNodeBelongToThePart) {
    ParticleWorld w;
    w.root.AddChild("Tran");
    w.root.AddChild("Boom");
    // Both parts get the whole list, and the last argument of Make picks the emitters; playing one
    // part leaves the other at rest.
    json list = json::array({{{"node", "Tran"}, {"max", 2}, {"rate", 7}},
                             {{"node", "Boom"}, {"max", 3}, {"bursts", json::array({{{"time", 0}, {"count", 3}}})}}});
    auto boom = w.Make(w.root, list, "Boom");
    auto tran = w.Make(w.root, list, "Tran");
    EXPECT_FLOAT_EQ(tran->EmissionRate(), 7.f);
    boom->Play();
    EXPECT_EQ(boom->AliveCount(), 3);
    EXPECT_EQ(tran->AliveCount(), 0);
}

TEST(ParticleSystem, BadDescriptionsAreRefusedWithTheirReason) {
    ParticleWorld w;
    // In order: a node that does not exist, a number given as text, a colour that is no hex code,
    // and an object where the list belongs.
    EXPECT_THROW(w.Make(w.root, json::array({{{"node", "Missing"}}})), AssetError);
    EXPECT_THROW(w.Make(w.root, json::array({{{"node", ""}, {"lifetime", "long"}}})), AssetError);
    EXPECT_THROW(w.Make(w.root, json::array({{{"node", ""}, {"colors", {"red"}}}})), AssetError);
    EXPECT_THROW(w.Make(w.root, json::object()), AssetError);
    // An excessive max is not an error; building the effect still leaves at most 500 child nodes.
    auto huge = w.Make(w.root, json::array({{{"node", ""}, {"max", 1000000}}}));
    EXPECT_LE(w.root.ChildCount(), 500u);
}

TEST(ParticleSystem, AnEffectWhoseNodeIsDestroyedStopsQuietly) {
    ParticleWorld w;
    Node& holder = w.root.AddChild("Holder");
    auto fx = w.Make(holder, Burst(3, 1.f));
    fx->Play();
    holder.Destroy();
    w.Frames(3);
    EXPECT_FALSE(fx->IsAlive());
    fx->Play();
    fx->Clear();
    EXPECT_EQ(fx->Root(), nullptr);
}

TEST(ParticlePool, RentTakesIdleEffectsFirstAndReturnStopsClearsAndParksThem) {
    ParticleWorld w;
    Node& holder = w.root.AddChild("[Pool]");
    Node& stage = w.root.AddChild("Stage");
    ParticlePool pool("Effect/MergeEffect", holder, w.assets, w.scheduler, w.random);
    auto preload = pool.PreLoad(2, 1);
    w.Frames(3);
    ASSERT_TRUE(preload.IsDone());
    EXPECT_EQ(pool.IdleCount(), 2u);

    // Two rents use up the two preloaded effects and the third has to create one. The references
    // must stay valid as the pool grows, since a is used again below.
    ParticleSystem& a = pool.Rent(stage);
    pool.Rent(stage);
    ParticleSystem& c = pool.Rent(stage);
    EXPECT_EQ(pool.CreatedCount(), 3u);
    EXPECT_EQ(a.Root()->Parent(), &stage);
    EXPECT_TRUE(c.Root()->ActiveSelf());

    a.Play();
    ASSERT_GT(a.AliveCount(), 0);
    pool.Return(a);
    EXPECT_EQ(a.AliveCount(), 0);
    EXPECT_FALSE(a.IsEmitting());
    EXPECT_EQ(a.Root()->Parent(), &holder);
    EXPECT_FALSE(a.Root()->ActiveSelf());
    // a is the one idle effect at this point, so the next rent must hand out the same object.
    EXPECT_EQ(&pool.Rent(stage), &a);
}
