// The HUD and the panels in whole games: PayPal balls, the gift countdown, tips, pause and reset, a dead board.
#include "engine/platform/SceneRoots.h"
#include "game/board/INode.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/reward/IFxController.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/ui/GameUIController.h"
#include "game/ui/IGameUI.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/RewardServerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace pm;
using namespace pm::test;

namespace {

Settings AgainstServer(const std::string& url) {
    Settings s;
    s.rewardServerUrl = url;
    s.timeServerUrl = url;
    return s;
}

GameUIController& Hub(HeadlessGame& game) { return dynamic_cast<GameUIController&>(game.Get<IGameUI>()); }

int BallsOnBoard(HeadlessGame& game) {
    int balls = 0;
    IStage& stage = game.Get<IStage>();
    for (int y = 0; y < stage.Row(); ++y)
        for (int x = 0; x < stage.Column(); ++x)
            if (game.Get<INode>().GetNodeData(x, y).NodeState == ENodeState::EPPBall) ++balls;
    return balls;
}

Node& Ui(HeadlessGame& game, const std::string& path) {
    Node* n = game.GetEngine().UIRoot().Find(path);
    if (!n) throw std::runtime_error("no UI node " + path);
    return *n;
}

// A game whose reward layer is open, the tutorial closed and the board at rest.
struct OpenGame {
    explicit OpenGame(const TempDir& dir)
        : server(dir.Path()), game(dir / "game", AgainstServer(server.BaseUrl())) {}
    bool Ready() {
        if (!game.Start() || !game.RunUntil([&] { return game.Get<IFxController>().HasFx(); })) return false;
        game.CloseSignInPop();
        return game.Settle();
    }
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
    bus.Publish(EventMagicPP{-3});
    ASSERT_EQ(Hub(game).CurPPNodeCount(), 0);
    const int before = BallsOnBoard(game);
    int expectedBalls = before;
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
    // The merged ball asks for a cash reward; the player declines its collect panel.
    if (game.RunUntil([&] { return Ui(game, "UIRdmCollect").ActiveInHierarchy(); }, 120)) {
        game.Frames(60 * 3);
        game.Tap(Ui(game, "UIRdmCollect/Card/BtnDecline"));
    }
    ASSERT_TRUE(game.Settle());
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
    const float left = Hub(game).FlyGiftRemaining();
    EXPECT_NEAR(left, 35.f, 1.01f);
    game.GetEngine().Bus().Publish(EventGamePause{true});
    game.Frames(60 * 20);
    EXPECT_NEAR(Hub(game).FlyGiftRemaining(), left, 1.01f);
    game.GetEngine().Bus().Publish(EventGamePause{false});
    game.Frames(static_cast<int>(60 * (left - 1)));
    EXPECT_FALSE(Hub(game).GiftFlying());
    game.Frames(60 * 2 + 5);
    EXPECT_TRUE(Hub(game).GiftFlying());
    EXPECT_TRUE(Ui(game, "UIGame/FlyGift").activeSelf);
}

TEST(HudPlay, ATipShowsTwoSecondsFadesOutAndRestartsOnANewTip) {
    TempDir dir;
    HeadlessGame game(dir.Path());
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.RunUntil([&] { return game.GetEngine().UIRoot().Find("TipUI") != nullptr; }));
    Node& tip = Ui(game, "TipUI");
    Text& text = *Ui(game, "TipUI/Background/Text").GetText();
    game.GetEngine().Bus().Publish(EventTip("first"));
    game.Frames(90);  // 1.5 s
    EXPECT_TRUE(tip.activeSelf);
    game.GetEngine().Bus().Publish(EventTip().SetFailLoadTime());
    EXPECT_EQ(text.text, "Server time is loading");
    game.Frames(115);  // 1.9 s into the second tip: still whole
    EXPECT_FLOAT_EQ(text.color.a, 1.f);
    game.Frames(30);  // fading
    EXPECT_LT(text.color.a, 1.f);
    EXPECT_TRUE(tip.activeSelf);
    game.Frames(20);
    EXPECT_FALSE(tip.activeSelf);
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
    EXPECT_TRUE(Ui(game, "UIPause").activeSelf);
    EXPECT_FALSE(game.Get<ITouch>().IsPolling());
    game.Tap(Ui(game, "UIPause/Card/Return"));
    game.Frames(30);
    EXPECT_FALSE(Ui(game, "UIPause").activeSelf);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(game.Settle());

    game.Tap(Ui(game, "UIGame/TopInfo/Pause"));
    game.Frames(30);
    game.Tap(Ui(game, "UIPause/Card/Reset"));
    game.Frames(30);
    EXPECT_TRUE(Ui(game, "UIReset").activeSelf);
    game.Tap(Ui(game, "UIReset/Card/Close"));
    game.Frames(30);
    EXPECT_FALSE(Ui(game, "UIReset").activeSelf);
    EXPECT_TRUE(Ui(game, "UIPause").activeSelf);  // closing the question leaves the pause panel
    game.Tap(Ui(game, "UIPause/Card/Reset"));
    game.Frames(30);
    game.Tap(Ui(game, "UIReset/Card/Reset"));
    game.Frames(30);
    EXPECT_FALSE(Ui(game, "UIReset").activeSelf);
    EXPECT_FALSE(Ui(game, "UIPause").activeSelf);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(starts, 1);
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
    ASSERT_FALSE(dynamic_cast<IStageMatrix&>(stage).GetHitCrood().has_value());
    game.GetEngine().Bus().Publish(GameLevelUp(false));
    game.Frames(3);
    EXPECT_TRUE(Ui(game, "TipUI").activeSelf);
    EXPECT_EQ(Ui(game, "TipUI/Background/Text").GetText()->text, GameUIController::kNoMoveTip);
    game.Frames(20);
    EXPECT_NE(Ui(game, "UIGame/TopProg/ToolBar/Shuffle").scale.x, 1.f);  // the way out pulses
}

TEST(HudPlay, TheFirstStartShowsTheTutorialAndItsButtonClearsIt) {
    TempDir dir;
    {
        HeadlessGame game(dir.Path());
        ASSERT_TRUE(game.StartShowingTutorial());
        ASSERT_TRUE(Ui(game, "UIGuide").activeSelf);
        game.Tap(Ui(game, "UIGuide/Card/Got"));
        EXPECT_FALSE(Ui(game, "UIGuide").activeSelf);
    }
    HeadlessGame again(dir.Path());
    ASSERT_TRUE(again.StartShowingTutorial());
    EXPECT_EQ(again.GetEngine().UIRoot().Find("UIGuide"), nullptr);
}
