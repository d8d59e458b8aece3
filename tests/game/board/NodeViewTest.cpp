/*
 * Tests one tile view alone, without a started board. The fixture instantiates the node template
 * under the world and wraps it in a NodeView on the world's theme, tweener and random source.
 * Tests start an animation, run virtual time to points inside and after it, and read the node's
 * transform, its sprites and the state flags that mark running animations.
 */
#include "game/board/NodeView.h"
#include "tests/game/board/BoardFixture.h"

using namespace pm;
using namespace pm::boardtest;

namespace {

class NodeViewTest : public BoardFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, since it creates the world whose loader and services the
        // view is built from.
        BoardFixture::SetUp();
        root = &w->world.AddChild(w->loader.Instantiate("Game/Node"));
        view = std::make_unique<NodeView>(*root, w->theme, w->tweener, w->random);
    }
    void TearDown() override {
        // The view goes before the world, because it refers to the world's tweener, theme and
        // node.
        view.reset();
        BoardFixture::TearDown();
    }
    Node& Text() const { return *root->Find("Text"); }
    const SpriteFrame& Block() const { return root->Find("Bkg")->GetSprite()->Frame(); }

    Node* root = nullptr;
    std::unique_ptr<NodeView> view;
};

}  // namespace

TEST_F(NodeViewTest, ShowPicksTheBlockSpriteAndNumberOfTheValue) {
    // The sprite is named after the value itself, 5, while the text shows 2 to the power 5, which
    // is 32.
    view->Show(ENodeState::ENormal, 5, 3, 4);
    EXPECT_EQ(view->P(), 5);
    EXPECT_EQ(view->X, 3);
    EXPECT_EQ(view->Y, 4);
    EXPECT_EQ(Block().name, "5");
    EXPECT_EQ(Text().GetText()->String(), "32");
    EXPECT_TRUE(Text().ActiveSelf());
    EXPECT_FALSE(root->Find("PPCorner")->ActiveSelf());
}

TEST_F(NodeViewTest, BallsHideTheNumberAndShowTheirSprite) {
    view->Show(ENodeState::EPPBall, 5, 0, 0);
    EXPECT_FALSE(Text().ActiveSelf());
    EXPECT_EQ(Block().name, "pp");
    EXPECT_EQ(view->P(), 5);

    // The capture opens after the first Show, so the messages found below come from the later
    // changes of kind.
    Log::Capture capture;
    view->ConvertToAmazonBall();
    EXPECT_EQ(Block().name, "am");
    EXPECT_TRUE(capture.Contains("CheckStateShow -> : EAMBall"));

    view->Show(ENodeState::ENormal, 3, 0, 0);
    EXPECT_TRUE(Text().ActiveSelf());
    EXPECT_TRUE(capture.Contains("CheckStateShow -> : ENormal 8"));

    // The corner is a mark on top of a numbered tile: sprite "3" and the number stay.
    view->RefreshState(ENodeState::EPPCorner);
    EXPECT_TRUE(root->Find("PPCorner")->ActiveSelf());
    EXPECT_EQ(Block().name, "3");
    EXPECT_TRUE(Text().ActiveSelf());
}

TEST_F(NodeViewTest, FontSizeFollowsTheTextLength) {
    // Utils::ConvertNodeFontSize's sizes 10, 8, 6, 5, 4 and 6 at nine text units each.
    const std::pair<const char*, float> cases[] = {{"2", 90}, {"16", 72}, {"128", 54}, {"2048", 45}, {"16384", 36},
                                                    {"131072", 54}};
    // Size follows the number of characters and is not steadily falling: five give 36, but six go
    // back up to 54.
    for (auto [text, size] : cases) {
        view->SetText(text);
        EXPECT_EQ(Text().GetText()->String(), text);
        EXPECT_FLOAT_EQ(Text().GetText()->FontSize(), size) << text;
    }
}

TEST_F(NodeViewTest, ABusyMergeCompletesAtOnceWithoutMoving) {
    auto first = view->DoMergeReturnTween({3, 0, 10}, {1, 1, 1}, 120);
    // The first merge still holds the tile, so the second target and its zero scale are dropped.
    // Its task must complete all the same, or a caller awaiting it would be stuck.
    auto second = view->DoMergeReturnTween({-5, 5, 10}, {0, 0, 0}, 120);
    EXPECT_TRUE(second.IsDone());
    EXPECT_FALSE(first.IsDone());
    w->Await(first);
    EXPECT_EQ(root->Position(), (Vec3{3, 0, 10}));
    EXPECT_EQ(root->Scale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(view->State(), NState::None);
}

TEST_F(NodeViewTest, ASecondFallWhileTheFirstRunsDoesNothing) {
    view->DoFallMoveTween({0, -3, 10}, 444);
    w->RunFor(100);
    view->DoFallMoveTween({0, -9, 10}, 444);
    // By 700 ms both falls would be over, so resting at -3 shows that the second was ignored, not
    // merely late.
    w->RunFor(600);
    EXPECT_EQ(root->Position(), (Vec3{0, -3, 10}));
    EXPECT_FALSE(NodeExtend::Equal(view->State(), NState::Fall));
}

TEST_F(NodeViewTest, UnHitOnAHintedSelectedTileRestoresScaleAndStopsThePulse) {
    view->DoSelectTween(330);
    view->DoHitTween({0.1f, 0.1f, 0.1f}, 500);
    w->RunFor(200);
    // Unhit puts the scale back at once but leaves the select animation running, which is why the
    // tile still grows to 1.1 afterwards.
    view->DoUnHitTween();
    EXPECT_EQ(root->Scale(), (Vec3{1, 1, 1}));
    EXPECT_FALSE(NodeExtend::Equal(view->State(), NState::Hit));
    w->RunFor(800);  // the select sequence lands at 1.1 and nothing pulses after it
    const Vec3 settled = root->Scale();
    EXPECT_FLOAT_EQ(settled.x, 1.1f);
    // A further 600 ms is longer than the 500 ms pulse, so a pulse still running would show as a
    // changed scale.
    w->RunFor(600);
    EXPECT_EQ(root->Scale(), settled);
}

TEST_F(NodeViewTest, SelectLightsTheTileAndUnselectPutsItBack) {
    view->DoSelectTween(330);
    EXPECT_TRUE(root->Find("Light")->ActiveSelf());
    EXPECT_TRUE(NodeExtend::Equal(view->State(), NState::Select));
    // The light is turning at 200 of the 330 ms. By 400 the Select flag has cleared itself, but
    // the light stays on until unselect.
    w->RunFor(200);
    EXPECT_NE(root->Find("Light")->Rotation().z, 0.f);
    w->RunFor(200);
    EXPECT_FALSE(NodeExtend::Equal(view->State(), NState::Select));
    view->DoUnselectTween(240);
    EXPECT_FALSE(root->Find("Light")->ActiveSelf());
    w->RunFor(300);
    EXPECT_EQ(root->Scale(), (Vec3{1, 1, 1}));
}

TEST_F(NodeViewTest, MaxValueShakeEndsUpright) {
    auto shake = view->DoMaxValueTween(1000.f, 7);
    EXPECT_TRUE(NodeExtend::Equal(view->State(), NState::Merge));
    // The shake counts as a merge while it runs; at 900 of 1000 ms it is still going, and it must
    // finish exactly upright.
    w->RunFor(900);
    EXPECT_FALSE(shake.IsDone());
    w->Await(shake);
    EXPECT_EQ(root->Rotation().z, 0.f);
    EXPECT_EQ(view->State(), NState::None);
}

TEST_F(NodeViewTest, ReturnResetsKindFlagsAndPlacementAndStopsEveryAnimation) {
    view->Show(ENodeState::EPPBall, 4, 2, 2);
    root->SetPosition({3, 3, 10});
    view->DoSelectTween(330);
    view->DoHitTween({0.1f, 0.1f, 0.1f}, 500);
    view->DoDoubleTween(1, {0, 90, 0}, 330);
    // Stops 50 ms in, before the double's half-way point, so three animations are running when the
    // tile is returned. The later wait would reveal one that survived.
    w->RunFor(50);
    view->OnBeforeReturn();
    EXPECT_EQ(view->State(), NState::None);
    EXPECT_EQ(view->NodeState, ENodeState::ENormal);
    EXPECT_EQ(root->Position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(root->Rotation(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(root->Find("Light")->ActiveSelf());
    w->RunFor(600);
    EXPECT_EQ(root->Position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(root->Rotation(), (Vec3{0, 0, 0}));
    EXPECT_EQ(view->P(), 4);  // the double's pending change of number belonged to the earlier rent
    EXPECT_EQ(view->State(), NState::None);
}

TEST_F(NodeViewTest, ResetTurnsTheTileToItsNewValueAsAPlainTile) {
    view->Show(ENodeState::EAMBall, 2, 0, 0);
    // The kind turns plain at the call, but value 2 stays until the turn hides the change: it is
    // still there at 100 ms and is 6 by 400.
    view->DoResetTween(6);
    EXPECT_EQ(view->NodeState, ENodeState::ENormal);
    w->RunFor(100);
    EXPECT_EQ(view->P(), 2);
    w->RunFor(300);
    EXPECT_EQ(view->P(), 6);
    EXPECT_EQ(Block().name, "6");
    EXPECT_TRUE(Text().ActiveSelf());
    EXPECT_EQ(view->State(), NState::None);
}

TEST_F(NodeViewTest, FlagHelpers) {
    NState s = NodeExtend::Add(NState::None, NState::Select | NState::Hit);
    EXPECT_TRUE(NodeExtend::Equal(s, NState::Select));
    EXPECT_TRUE(NodeExtend::Equal(s, NState::Select | NState::Hit));
    // Equal asks for all the given flags together, so Select with Merge fails although Select is
    // set.
    EXPECT_FALSE(NodeExtend::Equal(s, NState::Select | NState::Merge));
    // Replace takes Hit out and puts Fall in, leaving Select untouched.
    s = NodeExtend::Replace(s, NState::Hit, NState::Fall);
    EXPECT_EQ(s, NState::Select | NState::Fall);
    EXPECT_EQ(NodeExtend::Remove(s, NState::Select | NState::Fall), NState::None);
}
