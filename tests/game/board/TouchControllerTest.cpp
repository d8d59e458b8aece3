#include "game/shell/GameConst.h"
#include "tests/game/board/BoardFixture.h"

using namespace pm;
using namespace pm::boardtest;

namespace {

class TouchControllerTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        touch = &w->Touch();
    }
    // The engine gathers the pointer's events, then runs the frame.
    void Frame() {
        w->pointer.BeginFrame();
        w->Frame();
    }
    std::vector<CState> States() const {
        std::vector<CState> states;
        for (const auto& [state, position] : w->command.touches) states.push_back(state);
        return states;
    }

    TouchController* touch = nullptr;
};

}  // namespace

TEST_F(TouchControllerTest, NothingIsSentBeforeTheGameStarts) {
    w->pointer.Press({540, 960});
    Frame();
    EXPECT_TRUE(w->command.touches.empty());
    EXPECT_FALSE(touch->IsPolling());
}

TEST_F(TouchControllerTest, PressAndReleaseInOneFrameSendBeginMoveEndInOrder) {
    w->bus.Publish(EventNames::GameStart);
    w->camera.position = {4.5f, 7.f, 0};
    w->camera.orthographicSize = 8.6f;
    w->pointer.Press({100, 200});
    w->pointer.Release({100, 200});
    Frame();
    ASSERT_EQ(States(), (std::vector<CState>{CState::BeganTouch, CState::MovedTouch, CState::EndedTouch}));
    const Vec3 world = w->camera.ScreenToWorldPoint({100, 200, 0});
    EXPECT_EQ(w->command.touches[0].second, (Vec3{world.x, world.y, 10}));
    EXPECT_EQ(w->command.touches[1].second, (Vec3{world.x, world.y, 10}));
    EXPECT_EQ(w->command.touches[2].second, (Vec3{GameConst::ErrorPosition.x, GameConst::ErrorPosition.y, 0}));
}

TEST_F(TouchControllerTest, AHeldPointerMovesOncePerFrameEvenAfterASecondStart) {
    w->bus.Publish(EventNames::GameStart);
    w->bus.Publish(EventNames::GameStart);
    w->pointer.Press({540, 960});
    Frame();
    w->pointer.Move({560, 900});
    Frame();
    Frame();
    EXPECT_EQ(States(), (std::vector<CState>{CState::BeganTouch, CState::MovedTouch, CState::MovedTouch,
                                              CState::MovedTouch}));
}

TEST_F(TouchControllerTest, InputRunsOnlyWhileTheBoardIsUnlockedAndTheGameIsNotPaused) {
    w->bus.Publish(EventNames::GameStart);
    touch->Lock();
    EXPECT_FALSE(touch->IsPolling());
    w->pointer.Press({540, 960});
    Frame();
    EXPECT_TRUE(w->command.touches.empty());  // a touch begun on a locked board sends nothing
    touch->Unlock();
    EXPECT_TRUE(touch->IsPolling());

    w->bus.Publish(EventGamePause{true});
    EXPECT_FALSE(touch->IsPolling());
    touch->Unlock();  // a board unlock during a pause does not restart input
    EXPECT_FALSE(touch->IsPolling());
    w->bus.Publish(EventGamePause{false});
    EXPECT_TRUE(touch->IsPolling());

    // A pause that ends in the middle of a move leaves the board locked until the move lets go.
    touch->Lock();
    w->bus.Publish(EventGamePause{true});
    w->bus.Publish(EventGamePause{false});
    EXPECT_FALSE(touch->IsPolling());
    touch->Unlock();
    EXPECT_TRUE(touch->IsPolling());
}

TEST_F(TouchControllerTest, GameEndStopsPolling) {
    w->bus.Publish(EventNames::GameStart);
    w->bus.Publish(EventNames::GameEnd);
    EXPECT_FALSE(touch->IsPolling());
    EXPECT_TRUE(touch->Paused());
    touch->Unlock();
    w->pointer.Press({540, 960});
    Frame();
    EXPECT_TRUE(w->command.touches.empty());
}

TEST_F(TouchControllerTest, ATouchThatBeginsOnAUiControlNeverReachesTheBoard) {
    w->bus.Publish(EventNames::GameStart);
    Node& button = w->ui.AddChild("Button");
    button.SetSize({1080, 300});
    button.SetPosition({0, -800, 0});  // a strip at the bottom of the canvas
    button.AddButton();
    const Vec2 onButton = w->uiCamera.CanvasToScreenPoint({0, -800, 0}).XY();
    w->pointer.Press(onButton);
    Frame();
    w->pointer.Move({540, 960});  // dragging off the control onto the board changes nothing
    Frame();
    w->pointer.Release({540, 960});
    Frame();
    EXPECT_TRUE(w->command.touches.empty());
    w->pointer.Press({540, 960});  // the next touch, on the board, is the board's again
    Frame();
    EXPECT_EQ(States(), (std::vector<CState>{CState::BeganTouch, CState::MovedTouch}));
}
