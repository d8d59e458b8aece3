// The HUD and the panels in whole games: PayPal balls, the gift countdown, tips, pause and reset, a dead board.
#include "engine/platform/SceneRoots.h"
#include "game/board/INode.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/level/ILevel.h"
#include "game/persist/IGlobal.h"
#include "game/reward/CanvasPoint.h"
#include "game/reward/IRewardAnimationCon.h"
#include "game/reward/RewardAnimationController.h"
#include "game/sdk/MediationSimulator.h"
#include "game/ui/AudioController.h"
#include "game/reward/IFxController.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/ui/GameUIController.h"
#include "game/ui/IGameUI.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/RewardServerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace pm;
using namespace pm::test;

namespace {

// Casts the HUD interface to its concrete class, which the tests need for the ball count, the
// gift's countdown and its flying state. A cast to a reference throws if the HUD is of another
// class, so a mismatch can't pass as a null.
GameUIController& Hub(HeadlessGame& game) { return dynamic_cast<GameUIController&>(game.Get<IGameUI>()); }

// Counts from the cells' own records and not from the HUD's counter, so that the tests can compare
// the two. They may differ: lowering the counter takes no ball off the board.
int BallsOnBoard(HeadlessGame& game) {
    int balls = 0;
    IStage& stage = game.Get<IStage>();
    for (int y = 0; y < stage.Row(); ++y)
        for (int x = 0; x < stage.Column(); ++x)
            if (game.Get<INode>().GetNodeData(x, y).NodeState == ENodeState::EPPBall) ++balls;
    return balls;
}

// Hidden panels are found as well as shown ones, so callers can check that a panel is inactive. A
// missing node throws with its path; where absence is a valid answer, the tests call Find
// themselves.
Node& Ui(HeadlessGame& game, const std::string& path) {
    Node* n = game.GetEngine().UIRoot().Find(path);
    if (!n) throw std::runtime_error("no UI node " + path);
    return *n;
}

std::vector<Crood> Balls(HeadlessGame& game) {
    std::vector<Crood> balls;
    IStage& stage = game.Get<IStage>();
    for (int y = 0; y < stage.Row(); ++y)
        for (int x = 0; x < stage.Column(); ++x)
            if (game.Get<INode>().GetNodeData(x, y).NodeState == ENodeState::EPPBall) balls.push_back({x, y});
    return balls;
}

// Two neighbouring cells the player can join: with `ball`, a ball and its neighbour; else two plain tiles of
// one value. Empty when the board has none.
std::vector<Crood> PairOn(HeadlessGame& game, bool ball) {
    // The same board object seen through its second interface, which has the cell checks and
    // values that IStage is not asked for here.
    auto& m = dynamic_cast<IStageMatrix&>(game.Get<IStage>());
    INode& nodes = game.Get<INode>();
    auto kind = [&](Crood c) { return nodes.GetNodeData(c.x, c.y).NodeState; };
    IStage& stage = game.Get<IStage>();
    for (int y = 0; y < stage.Row(); ++y)
        for (int x = 0; x < stage.Column(); ++x)
            for (Crood d : {Crood{1, 0}, Crood{0, 1}, Crood{-1, 0}, Crood{0, -1}}) {
                // The first cell is where the drag will start, and in a plain merge it is the one
                // left empty. Callers rely on that order, so the pair must not be swapped.
                const Crood a{x, y}, b = a + d;
                // The range check comes first: at x = 0 the left neighbour is {-1, 0}, which is
                // dropped before CanConnect is asked about it.
                if (!m.IsValidCrood(b) || !m.CanConnect(1, a, b)) continue;
                // With a ball, whatever neighbour CanConnect accepts will do. A plain pair must
                // also match in state and value, which rules out joins that involve a ball or two
                // different numbers.
                if (ball ? kind(a) == ENodeState::EPPBall
                         : kind(a) == ENodeState::ENormal && kind(b) == ENodeState::ENormal &&
                               m.GetValue(a) == m.GetValue(b))
                    return {a, b};
            }
    return {};
}

// A merge may pop a cash reward: the player declines its collect panel (or takes a free one, which has no
// decline) and sits out the advert that may follow.
void DeclineCollect(HeadlessGame& game) {
    // The panel is optional: if none shows within the limit, nothing is tapped and the wait for
    // the advert still runs.
    if (game.RunUntil([&] { return Ui(game, "UIRdmCollect").ActiveInHierarchy(); }, 120)) {
        // Three seconds at 60 frames a second. Which button is present is read after this wait,
        // not at the moment the panel appears.
        game.Frames(60 * 3);
        Node& decline = Ui(game, "UIRdmCollect/Card/BtnDecline");
        game.Tap(decline.ActiveSelf() ? decline : Ui(game, "UIRdmCollect/Card/FreeState/BtnFree"));
    }
    auto& simulator = game.Get<MediationSimulator>();
    // Passes at once when no advert is up. The outcome is not reported, so callers go on to check
    // Settle for themselves.
    game.RunUntil([&] { return !simulator.IsShowing(); }, 60 * 30);
}

// Plays the board's balls away, so that it has room for new ones.
bool MergeBallsAway(HeadlessGame& game) {
    // Four rounds and not two, because a new ball may come in while an old one is merged. The
    // limit keeps a board that goes on gaining balls from looping for ever.
    for (int i = 0; i < 4 && !Balls(game).empty(); ++i) {
        const auto pair = PairOn(game, true);
        // A ball is left but has no neighbour to join, so further rounds could not remove it.
        if (pair.empty()) return false;
        game.Drag(pair);
        DeclineCollect(game);
        if (!game.Settle()) return false;
    }
    // The loop also ends when its rounds run out, so the board is looked at once more instead of
    // assuming success.
    return Balls(game).empty();
}

// A game whose reward layer is open, the tutorial closed and the board at rest.
struct OpenGame {
    // The server works in the temporary folder itself and the game in a subfolder, so their files
    // stay apart. The server must be up first, since the game is given its address.
    explicit OpenGame(const TempDir& dir)
        : server(dir.Path()), game(dir / "game", AgainstServer(server.BaseUrl())) {}
    // The order matters: the reward layer must be open before the sign-in panel is dealt with, and
    // the panel gone before the board is waited on. Whether a sign-in was closed is ignored; only
    // the start, the layer and the settled board decide the result.
    bool Ready() {
        if (!game.Start() || !game.RunUntil([&] { return game.Get<IFxController>().HasFx(); })) return false;
        game.CloseSignInPop();
        return game.Settle();
    }
    // Must stay declared before the game: members are built in this order and destroyed in
    // reverse, so the server is there for the game's whole life.
    RewardServerProcess server;
    HeadlessGame game;
};

}  // namespace

TEST(HudPlay, TheMagicCountKeepsAtMostTwoBallsOnTheBoard) {
    TempDir dir;
    OpenGame g(dir);
    ASSERT_TRUE(g.Ready());
    HeadlessGame& game = g.game;
    EventBus& bus = game.GetEngine().Bus();
    struct Step {
        int ppCount;
        int countAfter;
        int newBalls;
    };
    ASSERT_TRUE(MergeBallsAway(game));
    // The steps below are worked out from a count of zero, so any ball left from the start would
    // shift each expected value.
    ASSERT_EQ(Hub(game).CurPPNodeCount(), 0);
    int expectedBalls = 0;
    // The count is held between 0 and 2. From 0, -3 stays at 0; +1 gives 1 and a ball; +2 would
    // make 3 but stops at 2, so one ball comes; +1 then adds nothing. The last -1 lowers the count
    // to 1 while both balls stay on the board.
    for (const Step& s : {Step{-3, 0, 0}, Step{1, 1, 1}, Step{2, 2, 1}, Step{1, 2, 0}, Step{-1, 1, 0}}) {
        bus.Publish(EventMagicPP{s.ppCount});
        game.Frames(3);
        expectedBalls += s.newBalls;
        EXPECT_EQ(Hub(game).CurPPNodeCount(), s.countAfter) << s.ppCount;
        EXPECT_EQ(BallsOnBoard(game), expectedBalls) << s.ppCount;
    }
}

TEST(HudPlay, WithTheRewardLayerClosedMagicChangesNothing) {
    TempDir dir;
    HeadlessGame game(dir.Path());  // nobody answers at the reward address
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Settle());
    // Guards the point of the test: with the layer open, the same event would raise the count.
    ASSERT_FALSE(game.Get<IFxController>().HasFx());
    game.GetEngine().Bus().Publish(EventMagicPP{2});
    game.Frames(5);
    EXPECT_EQ(Hub(game).CurPPNodeCount(), 0);
    EXPECT_EQ(BallsOnBoard(game), 0);
}

TEST(HudPlay, ABallAppearsOnTheBoardAndIsMergedAway) {
    TempDir dir;
    OpenGame g(dir);
    ASSERT_TRUE(g.Ready());
    HeadlessGame& game = g.game;
    // The tutorial's button asked for two balls.
    ASSERT_TRUE(game.RunUntil([&] { return BallsOnBoard(game) > 0; }, 120));
    const int balls = BallsOnBoard(game);
    const int counted = Hub(game).CurPPNodeCount();
    EXPECT_EQ(balls, counted);
    auto& m = dynamic_cast<IStageMatrix&>(game.Get<IStage>());
    IStage& stage = game.Get<IStage>();
    std::vector<Crood> path;
    // The break below leaves only the loop over directions; the empty-path conditions here stop
    // the two outer loops, so the first usable ball is kept.
    for (int y = 0; y < stage.Row() && path.empty(); ++y)
        for (int x = 0; x < stage.Column() && path.empty(); ++x) {
            if (game.Get<INode>().GetNodeData(x, y).NodeState != ENodeState::EPPBall) continue;
            for (Crood d : {Crood{1, 0}, Crood{-1, 0}, Crood{0, 1}, Crood{0, -1}}) {
                Crood next = Crood{x, y} + d;
                if (m.IsValidCrood(next) && m.CanConnect(1, {x, y}, next)) {
                    path = {{x, y}, next};
                    break;
                }
            }
        }
    ASSERT_FALSE(path.empty()) << "a ball joins any neighbour";
    game.Drag(path);
    DeclineCollect(game);
    ASSERT_TRUE(game.Settle());
    // One merge takes exactly one off the count, for example from 2 to 1.
    EXPECT_EQ(Hub(game).CurPPNodeCount(), counted - 1);
    EXPECT_LE(BallsOnBoard(game), balls);  // the merged ball left; a due ball may have come in its place
    EXPECT_EQ(BallsOnBoard(game), Hub(game).CurPPNodeCount());
}

TEST(HudPlay, APauseOfTwentySecondsDelaysTheGiftByTwentySeconds) {
    TempDir dir;
    OpenGame g(dir);
    ASSERT_TRUE(g.Ready());
    HeadlessGame& game = g.game;
    game.GetEngine().Bus().Publish(EventFlyGift{EFlyGiftState::ETimeUp});  // a fresh 45 s countdown
    game.Frames(60 * 10);
    // Ten seconds of the 45 have run, which leaves about 35. The measured value is kept, and the
    // later steps are timed from it and not from the nominal 35.
    const float left = Hub(game).FlyGiftRemaining();
    EXPECT_NEAR(left, 35.f, 1.01f);
    game.GetEngine().Bus().Publish(EventGamePause{true});
    // If the countdown ignored the pause, these 20 seconds would bring it down to about 15.
    game.Frames(60 * 20);
    EXPECT_NEAR(Hub(game).FlyGiftRemaining(), left, 1.01f);
    game.GetEngine().Bus().Publish(EventGamePause{false});
    // Stops about a second short of the end: with 35 left this runs 34 seconds, or 2040 frames.
    // The 125 frames after the next check then carry it past zero.
    game.Frames(static_cast<int>(60 * (left - 1)));
    EXPECT_FALSE(Hub(game).GiftFlying());
    game.Frames(60 * 2 + 5);
    EXPECT_TRUE(Hub(game).GiftFlying());
    EXPECT_TRUE(Ui(game, "UIGame/FlyGift").ActiveSelf());
}

TEST(HudPlay, ATipShowsTwoSecondsFadesOutAndRestartsOnANewTip) {
    TempDir dir;
    HeadlessGame game(dir.Path());
    ASSERT_TRUE(game.Start());
    // The tip panel may not exist as soon as the start returns, and taking a reference to it below
    // needs it to be there.
    ASSERT_TRUE(game.RunUntil([&] { return game.GetEngine().UIRoot().Find("TipUI") != nullptr; }));
    Node& tip = Ui(game, "TipUI");
    Text& text = *Ui(game, "TipUI/Background/Text").GetText();
    game.GetEngine().Bus().Publish(EventTip("first"));
    game.Frames(90);  // 1.5 s
    EXPECT_TRUE(tip.ActiveSelf());
    // Comes while the first tip is still up. The new text is checked with no frame in between, so
    // the tip must take the event during Publish itself.
    game.GetEngine().Bus().Publish(EventTip().SetFailLoadTime());
    EXPECT_EQ(text.String(), "Server time is loading");
    // By now 205 frames, about 3.4 seconds, have passed since the first tip. Without a restart it
    // would have faded and gone, so full opacity here shows that the time is counted from the
    // second one.
    game.Frames(115);  // 1.9 s into the second tip: still whole
    EXPECT_FLOAT_EQ(text.Color().a, 1.f);
    game.Frames(30);  // fading
    EXPECT_LT(text.Color().a, 1.f);
    EXPECT_TRUE(tip.ActiveSelf());
    // 165 frames, or 2.75 seconds, after the second tip: the two seconds and the fade are both
    // over.
    game.Frames(20);
    EXPECT_FALSE(tip.ActiveSelf());
}

TEST(HudPlay, PauseReturnResumesAndResetRestartsWithoutAPauseEvent) {
    TempDir dir;
    HeadlessGame game(dir.Path());
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Settle());
    ASSERT_TRUE(game.RunUntil([&] { return game.GetEngine().UIRoot().Find("UIReset") != nullptr; }));
    std::vector<bool> pauses;
    int starts = 0, resets = 0;
    EventBus& bus = game.GetEngine().Bus();
    auto p = bus.Subscribe<EventGamePause>([&](const EventGamePause& e) { pauses.push_back(e.IsPause); });
    auto s = bus.Subscribe(EventNames::GameStart, EventBus::kDefaultGroup, [&](const std::any&) { ++starts; });
    auto r = bus.Subscribe(EventNames::U2GReset, EventBus::kDefaultGroup, [&](const std::any&) { ++resets; });

    game.Tap(Ui(game, "UIGame/TopInfo/Pause"));
    game.Frames(30);
    EXPECT_TRUE(Ui(game, "UIPause").ActiveSelf());
    // The panel alone is not enough: the board must also stop reading touches while it is open.
    EXPECT_FALSE(game.Get<ITouch>().IsPolling());
    game.Tap(Ui(game, "UIPause/Card/Return"));
    game.Frames(30);
    EXPECT_FALSE(Ui(game, "UIPause").ActiveSelf());
    // One event for opening and one for closing; a repeated event would lengthen the list and fail
    // the comparison.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(game.Settle());

    game.Tap(Ui(game, "UIGame/TopInfo/Pause"));
    game.Frames(30);
    game.Tap(Ui(game, "UIPause/Card/Reset"));
    game.Frames(30);
    EXPECT_TRUE(Ui(game, "UIReset").ActiveSelf());
    game.Tap(Ui(game, "UIReset/Card/Close"));
    game.Frames(30);
    EXPECT_FALSE(Ui(game, "UIReset").ActiveSelf());
    EXPECT_TRUE(Ui(game, "UIPause").ActiveSelf());  // closing the question leaves the pause panel
    game.Tap(Ui(game, "UIPause/Card/Reset"));
    game.Frames(30);
    game.Tap(Ui(game, "UIReset/Card/Reset"));
    game.Frames(30);
    EXPECT_FALSE(Ui(game, "UIReset").ActiveSelf());
    EXPECT_FALSE(Ui(game, "UIPause").ActiveSelf());
    // The pause panel's own Reset button was tapped twice, but it only opens the question. The
    // confirming tap is the one that sends the event.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(starts, 1);
    // The second pause adds a true with no false after it. A listener that waits for the end of a
    // pause will not hear of a reset this way and has to follow GameStart or U2GReset.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(game.Settle());
}

TEST(HudPlay, ABoardWithNoMoveLeftSaysSoAndPointsAtTheShuffle) {
    TempDir dir;
    HeadlessGame game(dir.Path());
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Settle());
    ASSERT_TRUE(game.RunUntil([&] { return game.GetEngine().UIRoot().Find("TipUI") != nullptr; }));
    IStage& stage = game.Get<IStage>();
    // Four values laid out so that no two neighbours, diagonals included, are equal or one apart.
    for (int y = 0; y < stage.Row(); ++y)
        for (int x = 0; x < stage.Column(); ++x) game.Get<INode>().SetValue(x, y, 1 + 2 * (x % 2) + 4 * (y % 2), ENodeState::ENormal);
    // The layout repeats 1, 3 on even rows and 5, 7 on odd ones, so neighbours differ by at least
    // 2. This confirms that the board's own search agrees before the HUD is asked to react.
    ASSERT_FALSE(dynamic_cast<IStageMatrix&>(stage).GetHitCrood().has_value());
    // Sent by hand instead of playing a move, since a merge and its refill would change the values
    // just laid out.
    game.GetEngine().Bus().Publish(GameLevelUp(false));
    game.Frames(3);
    EXPECT_TRUE(Ui(game, "TipUI").ActiveSelf());
    EXPECT_EQ(Ui(game, "TipUI/Background/Text").GetText()->String(), GameUIController::kNoMoveTip);
    game.Frames(20);
    EXPECT_NE(Ui(game, "UIGame/TopProg/ToolBar/Shuffle").Scale().x, 1.f);  // the way out pulses
}

TEST(HudPlay, TheFirstStartShowsTheTutorialAndItsButtonClearsIt) {
    TempDir dir;
    {
        HeadlessGame game(dir.Path());
        ASSERT_TRUE(game.StartShowingTutorial());
        ASSERT_TRUE(Ui(game, "UIGuide").ActiveSelf());
        game.Tap(Ui(game, "UIGuide/Card/Got"));
        EXPECT_FALSE(Ui(game, "UIGuide").ActiveSelf());
    }
    HeadlessGame again(dir.Path());
    ASSERT_TRUE(again.StartShowingTutorial());
    // A finished tutorial is not built at all on the next start, whereas in the first run it was
    // only hidden. The second game sees this through the folder it shares with the first, which
    // the inner block has already closed.
    EXPECT_EQ(again.GetEngine().UIRoot().Find("UIGuide"), nullptr);
}

// A new player meets the tutorial first: it takes the board's touches from the start but shows only once the
// loading cover has faded out, and the daily sign-in, due on a first start, pops only after it is closed.
TEST(HudPlay, TheTutorialComesAfterTheLoadingCoverAndBeforeTheSignInPop) {
    TempDir dir;
    RewardServerProcess server(dir.Path());
    HeadlessGame game(dir / "game", AgainstServer(server.BaseUrl()));
    Node& ui = game.GetEngine().UIRoot();
    // Gives 0 for a node that is missing or hidden by itself or a parent, its group's alpha if it
    // has one, and 1 otherwise. Panels that are not built yet can therefore be asked about in each
    // frame.
    auto opacity = [&](const char* name) {
        Node* n = ui.Find(name);
        if (!n || !n->ActiveInHierarchy()) return 0.f;
        return n->GetCanvasGroup() ? n->GetCanvasGroup()->Alpha() : 1.f;
    };
    std::vector<std::string> faults;
    int tutorialFrames = 0;
    ASSERT_TRUE(game.StartShowingTutorial());
    // Ten seconds of a first start with the tutorial left open: long enough for the reward layer to open.
    for (int frame = 0; frame < 600; ++frame) {
        game.Frames(1);
        // Frames before the tutorial shows are not judged, so the loading cover may be visible in
        // them.
        if (opacity("UIGuide") == 0) continue;
        ++tutorialFrames;
        if (opacity("Loading") > 0) faults.push_back("the loading cover over the tutorial at frame " + std::to_string(frame));
        if (opacity("UIRdmDaily") > 0) faults.push_back("the sign-in over the tutorial at frame " + std::to_string(frame));
    }
    // Without the reward layer the sign-in might never have been due, and its absence would prove
    // nothing.
    ASSERT_TRUE(game.Get<IFxController>().HasFx());
    // Keeps the fault list from being empty only because the tutorial was hardly ever on screen:
    // it must show in over 500 of the 600 frames.
    EXPECT_GT(tutorialFrames, 500);
    // The first and last faults are read only when the check fails, as gtest builds the message
    // then; on an empty list those reads would be invalid.
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front() << "; last: " << faults.back();
    EXPECT_EQ(opacity("UIGuide"), 1.f);
    game.Tap(Ui(game, "UIGuide/Card/Got"));
    // The tutorial's free reward may come first; the sign-in follows once no panel holds the game.
    if (Node* collect = ui.Find("UIRdmCollect"); collect && collect->ActiveInHierarchy()) {
        EXPECT_EQ(opacity("UIRdmDaily"), 0.f);
        game.Frames(60);
        Node* free = collect->Find("Card/FreeState");
        game.Tap(*(free && free->ActiveSelf() ? free->Find("BtnFree") : collect->Find("Card/BtnDecline")));
    }
    // Here the sign-in must appear, so the result is checked, unlike in OpenGame::Ready.
    EXPECT_TRUE(game.CloseSignInPop(600));
}

TEST(HudPlay, TheThirdMoveWithoutABallDropsOneInWithItsRefillAndItMergesAway) {
    TempDir dir;
    OpenGame g(dir);
    ASSERT_TRUE(g.Ready());
    HeadlessGame& game = g.game;
    std::vector<EventMagicPP> magic;
    auto sub = game.GetEngine().Bus().Subscribe<EventMagicPP>([&](const EventMagicPP& e) { magic.push_back(e); });
    // Clears the balls left from the start, so that the first plain merge below is the first of
    // three moves without one.
    ASSERT_TRUE(MergeBallsAway(game));
    ASSERT_EQ(Hub(game).CurPPNodeCount(), 0);

    IStage& stage = game.Get<IStage>();
    std::vector<Crood> ballAt;
    for (int move = 1; move <= 3; ++move) {
        // Looked up again for each move, since the merge and the refill before it have changed the
        // board.
        const auto pair = PairOn(game, false);
        ASSERT_FALSE(pair.empty()) << move;
        // Forgets the requests of earlier moves, so that the third move's list holds its own
        // alone.
        magic.clear();
        game.Drag(pair);
        // Plain merges pop rewards of their own (the first Amazon reward, a big number).
        DeclineCollect(game);
        ASSERT_TRUE(game.Settle());
        if (move < 3) {
            ASSERT_TRUE(Balls(game).empty()) << move;
            continue;
        }
        // The emptied cell's column closed up: its top slot is the first the refill fills.
        ballAt = {Crood{pair[0].x, stage.Row() - 1}};
        // A single request for a single ball, marked as part of the refill: the ball takes one of
        // the falling slots and does not replace a tile already on the board.
        ASSERT_EQ(magic.size(), 1u);
        EXPECT_EQ(magic[0].PPCount, 1);
        EXPECT_TRUE(magic[0].InRefill);
    }
    EXPECT_EQ(Balls(game), ballAt);
    EXPECT_EQ(Hub(game).CurPPNodeCount(), 1);

    const auto pair = PairOn(game, true);
    ASSERT_FALSE(pair.empty());
    game.Drag(pair);
    DeclineCollect(game);
    ASSERT_TRUE(game.Settle());
    EXPECT_TRUE(Balls(game).empty());
    EXPECT_EQ(Hub(game).CurPPNodeCount(), 0);
}

TEST(HudPlay, ARestartKeepsAtMostTwoBallsOnTheBoard) {
    TempDir dir;
    // Outlives both runs, so the second game meets the same server as well as the same saved
    // folder.
    RewardServerProcess server(dir.Path());
    for (int run = 0; run < 2; ++run) {
        HeadlessGame game(dir / "game", AgainstServer(server.BaseUrl()));
        ASSERT_TRUE(game.Start());
        ASSERT_TRUE(game.RunUntil([&] { return game.Get<IFxController>().HasFx(); }));
        game.CloseSignInPop();
        ASSERT_TRUE(game.Settle());
        game.Frames(30);
        // The first run leaves two balls behind. If the second added its own without counting
        // those, there would be more than two.
        EXPECT_EQ(BallsOnBoard(game), 2) << run;
        EXPECT_EQ(Hub(game).CurPPNodeCount(), 2) << run;
    }
}

TEST(HudPlay, AMoneyChangeFliesOneCoinPerWholeDollarAndOneMoreUnlessFlightsAreStopped) {
    TempDir dir;
    OpenGame g(dir);
    ASSERT_TRUE(g.Ready());
    HeadlessGame& game = g.game;
    auto& flights = dynamic_cast<RewardAnimationController&>(game.Get<IRewardAnimationCon>());
    // Coins that have landed stay in the list but are inactive, so only active nodes count as
    // flying.
    auto flying = [&] {
        return std::count_if(flights.Coins().begin(), flights.Coins().end(),
                             [](const auto& c) { return c->GetNode()->ActiveSelf(); });
    };
    EventBus& bus = game.GetEngine().Bus();
    struct Case {
        float money;
        const char* currency;
        bool stopped;
        long coins;
    };
    // The number is the whole dollars plus one: 0.5 gives 0 + 1 = 1 and 3.2 gives 3 + 1 = 4. No
    // money, stopped flights or the iPhone12 currency give none.
    for (const Case& c : {Case{0.5f, "PayPal", false, 1}, Case{3.2f, "PayPal", false, 4}, Case{3.2f, "Amazon", false, 4},
                          Case{0.f, "PayPal", false, 0}, Case{3.2f, "PayPal", true, 0}, Case{2.f, "iPhone12", false, 0}}) {
        EventStopFlyRewardAnim stop;
        stop.Stop = c.stopped;
        // Sent in each case, also with false, because the stop lasts until it is lifted. Otherwise
        // the case after the stopped one would show no coins for the wrong reason.
        bus.Publish(stop);
        EFxPPMoneyChange change;
        change.Money = c.money;
        change.Currency = c.currency;
        bus.Publish(change);
        // Read straight after Publish, before a frame runs, so none of the coins can have landed
        // yet.
        EXPECT_EQ(flying(), c.coins) << c.money << " " << c.currency << " " << c.stopped;
        // The currency is a plain character pointer; making one side a string compares the text
        // and not the addresses.
        if (c.coins == 4 && c.currency == std::string("PayPal")) {
            // The picture stays in the build folder, to be looked at.
            game.Frames(40);
            std::filesystem::create_directories(std::filesystem::path(PM_BINARY_DIR) / "effect-shots");
            ASSERT_TRUE(game.GetEngine().Screenshot(std::filesystem::path(PM_BINARY_DIR) / "effect-shots" /
                                                    "coins-to-the-balance.png"));
        }
        game.Frames(150);  // every coin has landed
        // Coins still in the air would be added to the next case's count.
        ASSERT_EQ(flying(), 0);
    }
}

TEST(HudPlay, ALevelUpPlaysThreeFireworks100MsApartAtTheLevelBarsThreePoints) {
    TempDir dir;
    HeadlessGame game(dir.Path());
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Settle());
    // Brings the level close enough to its end for the one merge below to finish it, which the
    // check for level 2 confirms.
    game.Get<ILevel>().AddLevelStep(38);
    const auto pair = PairOn(game, false);
    ASSERT_FALSE(pair.empty());
    Node& holder = Ui(game, "[LevelUpEffect]");
    struct Shown {
        int frame;
        Vec2 at;
    };
    std::vector<Shown> shown;
    // Nodes already noted. An insert succeeds only the first time, so each firework is recorded
    // once, with the frame and place where it first showed.
    std::set<const Node*> seen;
    game.Drag(pair);
    for (int frame = 0; frame < 60; ++frame) {
        for (const auto& c : holder.Children())
            if (c->ActiveSelf() && seen.insert(c.get()).second) shown.push_back({frame, c->Position().XY()});
        game.Frames(1);
    }
    EXPECT_EQ(game.Get<ILevel>().Level(), 2);
    ASSERT_EQ(shown.size(), 3u);
    IGameUI& hud = game.Get<IGameUI>();
    ICamera& camera = game.Get<ICamera>();
    // In the order the fireworks must appear: the current level's ball, the middle of the bar, the
    // next level's ball.
    const Vec3 points[] = {hud.GetPreLevelBallPosition(), hud.GetLevelCenterPosition(), hud.GetNextLevelBallPosition()};
    for (int i = 0; i < 3; ++i) {
        // The HUD gives world positions while the effects lie on the canvas, so the points are
        // converted before they are compared.
        const Vec2 expected = WorldToCanvasPoint(camera, points[i]);
        EXPECT_NEAR(shown[i].at.x, expected.x, 0.5f) << i;
        EXPECT_NEAR(shown[i].at.y, expected.y, 0.5f) << i;
        if (i > 0) {
            // 100 ms is six frames of virtual time; a delay may resume on the frame after it ends.
            EXPECT_GE(shown[i].frame - shown[i - 1].frame, 6) << i;
            EXPECT_LE(shown[i].frame - shown[i - 1].frame, 7) << i;
        }
    }
    EXPECT_GT(points[2].x, points[0].x);  // from the current level's number to the next one's
}

TEST(HudPlay, TheSoundSwitchedOffInThePausePanelStaysOffAfterARestart) {
    TempDir dir;
    auto musicPlays = [](HeadlessGame& game) {
        return dynamic_cast<AudioController&>(game.Get<IAudio>()).IsActive("game_background");
    };
    {
        HeadlessGame game(dir.Path());
        ASSERT_TRUE(game.Start());
        ASSERT_TRUE(game.Settle());
        // The music must be heard first, or its silence after the switch would say nothing about
        // the switch.
        ASSERT_TRUE(game.RunUntil([&] { return musicPlays(game); }, 600));
        game.Tap(Ui(game, "UIGame/TopInfo/Pause"));
        game.Frames(30);
        ASSERT_TRUE(Ui(game, "UIPause/Card/Sound/On").ActiveSelf());
        game.Tap(Ui(game, "UIPause/Card/Sound"));
        game.Frames(30);
        EXPECT_TRUE(game.Get<IGlobal>().Mute());
        EXPECT_TRUE(Ui(game, "UIPause/Card/Sound/Off").ActiveSelf());
        EXPECT_FALSE(musicPlays(game));
    }
    HeadlessGame again(dir.Path());
    ASSERT_TRUE(again.Start());
    ASSERT_TRUE(again.Settle());
    // Five seconds for the music to start if it were going to; checking right after the start
    // could miss a late one.
    again.Frames(300);
    EXPECT_TRUE(again.Get<IGlobal>().Mute());
    EXPECT_FALSE(musicPlays(again));
    // The panel must show the saved setting too, not just obey it, so its two pictures are checked
    // in the new game.
    again.Tap(Ui(again, "UIGame/TopInfo/Pause"));
    again.Frames(30);
    EXPECT_TRUE(Ui(again, "UIPause/Card/Sound/Off").ActiveSelf());
    EXPECT_FALSE(Ui(again, "UIPause/Card/Sound/On").ActiveSelf());
}
