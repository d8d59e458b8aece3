/*
 * Calls the settlement step directly and checks what one merged path does to the score, level
 * progress, rewards and ball events. No game start is published and no frame runs: every result is
 * read as soon as the call returns, so the level and global state must be set before posting. The
 * rig records the published events in lists, while the fakes log the calls made on them.
 */
#include "tests/game/moves/MovePipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace pm;
using namespace pm::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct PostRig {
    PostRig() {
        // Both callbacks write through this pointer, so the rig must stay where it was
        // constructed.
        levelUps = p.bus.Subscribe<GameLevelUp>([this](const GameLevelUp& e) { levelUpFlags.push_back(e.LevelUp); });
        magics = p.bus.Subscribe<EventMagicPP>([this](const EventMagicPP& e) { magic.push_back(e.PPCount); });
    }
    // The score is derived from the value, so value 8 posts 256. The merge always ends at cell
    // (1,0).
    void Post(int len, int value, int pp = 0) { p.post.OnPost(len, value, 1 << value, {1, 0}, pp, 0); }

    MovePipeline p;
    FakeEffect effect;
    std::vector<bool> levelUpFlags;
    std::vector<int> magic;
    // Declared after the pipeline and the lists, so the subscriptions are destroyed before the bus
    // and the vectors their callbacks use.
    Subscription levelUps;
    Subscription magics;
};

}  // namespace

TEST(StagePost, LevelPassesOnlyWhenStepPlusPathExceeds39) {
    struct Case {
        int step;
        int len;
        bool passes;
        int stepAfter;
    };
    // 35 + 4 = 39 stays in the level and is stored as the new step. 36 + 4 = 40 passes, which
    // raises the level and resets the step to 0.
    for (const Case& c : {Case{35, 4, false, 39}, Case{36, 4, true, 0}, Case{0, 40, true, 0}}) {
        PostRig f;
        // The pipeline's constructor binds no effect object, so the settlement is set up again
        // with one.
        f.p.post.Setup(f.p.level, f.p.global, &f.p.fx, &f.effect);
        f.p.level.levelStep = c.step;
        f.Post(c.len, 2);
        EXPECT_EQ(f.p.level.levelStep, c.stepAfter) << c.step;
        EXPECT_EQ(f.p.level.level, c.passes ? 2 : 1) << c.step;
        EXPECT_THAT(f.levelUpFlags, ElementsAre(c.passes)) << c.step;
        EXPECT_EQ(f.effect.log.Has("LevelUpEffect"), c.passes);
        EXPECT_TRUE(f.effect.log.Has(fmt::format("MergeEffect({},{})", FakeBoard::At({1, 0}).x, FakeBoard::At({1, 0}).y)));
        if (c.passes) {
            // On a pass the step is cleared rather than increased, so no AddLevelStep call
            // appears.
            EXPECT_THAT(f.p.level.log.lines,
                        ElementsAre("AddScore(4)", "ClearLevelStep", "LevelUp", "LevelUpMultiple(false)"));
        }
    }
}

TEST(StagePost, APassGrantsOnlyThePassRewardAndIsNotAMoveWithoutABall) {
    PostRig r;
    r.p.level.levelStep = 36;
    r.p.global.nonePPStep = 2;
    r.p.global.isFirstAM = true;
    // Besides passing at 36 + 4, this move has a ball, a long path, a high value and the first-AM
    // flag set. Each could earn a reward of its own, but the pass replaces them all and leaves
    // their state untouched.
    r.Post(4, 8, 1);
    EXPECT_THAT(r.p.fx.log.lines, ElementsAre("ShowPassLevel"));
    EXPECT_EQ(r.p.global.nonePPStep, 2);
    EXPECT_TRUE(r.p.global.isFirstAM);
    EXPECT_THAT(r.magic, IsEmpty());
}

TEST(StagePost, WithoutTheRewardLayerAMoveOnlyAddsScoreAndSteps) {
    // A bridge that reports no effects and a missing bridge must behave alike: no reward, no ball
    // counting and no ball event, while the level event is still published.
    for (bool bridgeBound : {true, false}) {
        PostRig f;
        f.p.fx.hasFx = false;
        f.p.post.Setup(f.p.level, f.p.global, bridgeBound ? &f.p.fx : nullptr, nullptr);
        f.p.global.nonePPStep = 2;
        f.p.global.isFirstAM = true;
        f.Post(4, 8, 1);
        EXPECT_THAT(f.p.level.log.lines, ElementsAre("AddScore(256)", "AddLevelStep(4)"));
        EXPECT_THAT(f.p.fx.log.lines, IsEmpty());
        EXPECT_EQ(f.p.global.nonePPStep, 2);
        EXPECT_THAT(f.magic, IsEmpty());
        EXPECT_THAT(f.levelUpFlags, ElementsAre(false));
    }
}

TEST(StagePost, TheThirdMoveWithoutABallAnnouncesItsRefillsBallAndLeavesTheCountToTheFall) {
    PostRig r;
    std::vector<bool> inRefill;
    auto sub = r.p.bus.Subscribe<EventMagicPP>([&](const EventMagicPP& e) { inRefill.push_back(e.InRefill); });
    for (int move = 1; move <= 3; ++move) r.Post(2, 2);
    EXPECT_THAT(r.magic, ElementsAre(1));
    EXPECT_THAT(inRefill, ElementsAre(true));
    // Settlement leaves the count at 3 because the fall reads it to decide whether a ball is due.
    // Clearing it here would cost the refill its announced ball.
    EXPECT_EQ(r.p.global.nonePPStep, 3);
    EXPECT_EQ(r.p.global.clears, 0);
    r.p.global.ClearPPStep();  // as the move's refill does once it has placed the ball
    r.Post(2, 2);
    // Still a single announcement: after the clear, counting starts again at 1.
    EXPECT_THAT(r.magic, ElementsAre(1));
    EXPECT_EQ(r.p.global.nonePPStep, 1);
}

TEST(StagePost, AThirdMoveThatMergesABallStillLeavesItsRefillTheNewBall) {
    PostRig r;
    r.p.global.nonePPStep = 2;
    r.Post(2, 3, 1);
    // The refill's new ball is announced first as 1, then the merged ball is taken off as -1. The
    // count still advances to 3, so the fall will find a ball due.
    EXPECT_THAT(r.magic, ElementsAre(1, -1));
    EXPECT_THAT(r.p.fx.log.lines, ElementsAre("ShowLevelPP"));
    EXPECT_EQ(r.p.global.nonePPStep, 3);
}

TEST(StagePost, OneRewardPerMoveChosenByBallsFirstAmazonLengthAndValue) {
    struct Case {
        int len;
        int p;
        int pp;
        bool firstAM;
        std::vector<std::string> rewards;
        std::vector<int> magic;
    };
    // Balls come before the first-AM reward, which comes before length and value. With neither,
    // value 8 earns ShowBigNumber at length 3 but ShowMerge at length 4, and value 6 at length 3
    // earns nothing.
    const std::vector<Case> cases = {
        {3, 8, 0, false, {"ShowBigNumber(1,0)"}, {}},
        {4, 8, 0, false, {"ShowMerge"}, {}},
        {3, 6, 0, false, {}, {}},
        {2, 2, 0, true, {"ShowFreeAM"}, {}},
        {6, 9, 0, true, {"ShowFreeAM"}, {}},
        {2, 3, 2, true, {"ShowLevelPP"}, {-2}},
    };
    for (const auto& c : cases) {
        PostRig f;
        f.p.global.isFirstAM = c.firstAM;
        f.Post(c.len, c.p, c.pp);
        EXPECT_EQ(f.p.fx.log.lines, c.rewards) << c.len << "," << c.p;
        EXPECT_EQ(f.magic, c.magic) << c.len << "," << c.p;
        EXPECT_THAT(f.p.level.log.Starting("AddLevelStep"), ElementsAre(fmt::format("AddLevelStep({})", c.len)));
        if (c.pp > 0) {
            EXPECT_EQ(f.p.global.nonePPStep, 0);
            EXPECT_TRUE(f.p.global.isFirstAM);  // the ball's reward is this move's one reward
        }
    }
}
