// Scroll views under the pointer: drags move the content within its size, clicks only land inside the view,
// and graphics that take no touches keep their control from clicking.
#include "engine/platform/UiInput.h"

#include <gtest/gtest.h>

#include <string>

using namespace pm;

namespace {

// Half the reference size: one canvas unit is half a screen pixel, so the drag threshold is 20 canvas units.
struct ScrollFixture : ::testing::Test {
    UICamera camera{540, 960};
    Node root{"UI"};
    UiInput input{root, camera};
    Node* below = nullptr;
    Node* view = nullptr;
    Node* content = nullptr;
    Node* row = nullptr;
    int belowClicks = 0, rowClicks = 0;

    // A 400 x 400 view at the centre over a wider button; its content, 1000 tall and hung from the view's
    // top, scrolls from 0 to 600 and starts with a 100 tall row button.
    void SetUp() override {
        root.SetSize(camera.CanvasSize());
        below = &root.AddChild("Below");
        below->SetSize({600, 100});
        below->AddButton().AddListener([this] { ++belowClicks; });
        view = &root.AddChild("List");
        view->SetSize({400, 400});
        view->AddScrollView();
        content = &view->AddChild("Content");
        content->SetSize({400, 1000});
        content->SetAnchor({0.5f, 1});
        content->SetPivot({0.5f, 1});
        row = &content->AddChild("Row");
        row->SetSize({400, 100});
        row->SetAnchor({0.5f, 1});
        row->SetPosition({0, -50, 0});
        row->AddButton().AddListener([this] { ++rowClicks; });
    }
    Vec2 At(float x, float y) { return camera.CanvasToScreenPoint({x, y, 0}).XY(); }
    // Press, pass the drag threshold, move by (dx, dy) canvas units from there and release.
    void Drag(Vec2 from, float dx, float dy) {
        Vec2 p = At(from.x, from.y);
        input.Update({true, true, false, p});
        Vec2 start = At(from.x, from.y + 30);
        input.Update({false, true, false, start});
        input.Update({false, true, false, At(from.x + dx / 2, from.y + 30 + dy / 2)});
        input.Update({false, true, true, At(from.x + dx, from.y + 30 + dy)});
    }
    void Click(Vec2 canvas) {
        input.Update({true, true, false, At(canvas.x, canvas.y)});
        input.Update({false, true, true, At(canvas.x, canvas.y)});
    }
};

struct DragCase {
    const char* name;
    float startY;
    float dy;  // canvas units, up is positive
    float expectedY;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class ScrollDrag : public ScrollFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ScrollDrag, ContentFollowsThePointerWithinItsSize) {
    const DragCase& c = GetParam();
    content->SetPosition({content->Position().x, c.startY, content->Position().z});
    Drag({0, -100}, 0, c.dy);
    EXPECT_NEAR(content->Position().y, c.expectedY, 0.01f);
    EXPECT_EQ(content->Position().x, 0.f);
    EXPECT_NEAR(UiInput::NormalizedPosition(*view).y, 1 - c.expectedY / 600, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollDrag,
                         ::testing::Values(DragCase{"Up", 0, 200, 200}, DragCase{"Down", 300, -120, 180},
                                           DragCase{"PastTheBottom", 0, 1000, 600},
                                           DragCase{"PastTheTop", 300, -500, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollFixture, ASmallMoveStillClicksTheRowAndADragDoesNot) {
    input.Update({true, true, false, At(0, 150)});
    input.Update({false, true, false, At(0, 160)});  // 5 screen pixels
    input.Update({false, true, true, At(0, 160)});
    EXPECT_EQ(rowClicks, 1);
    EXPECT_EQ(content->Position().y, 0.f);
    Drag({0, 150}, 0, 100);
    EXPECT_EQ(rowClicks, 1);
    EXPECT_NEAR(content->Position().y, 100, 0.01f);
}

TEST_F(ScrollFixture, OnlyTheVisiblePartOfTheContentAndWhatLiesOutsideTheViewIsHit) {
    // The row is now at canvas y 400..500, above the view.
    content->SetPosition({content->Position().x, 300, content->Position().z});
    EXPECT_EQ(input.ControlAt(At(0, 450)), nullptr);
    content->SetPosition({content->Position().x, 0, content->Position().z});
    EXPECT_EQ(input.ControlAt(At(0, 150)), row);
    // The button under the view is covered by it, but not where it sticks out.
    EXPECT_EQ(input.ControlAt(At(0, 0)), nullptr);
    EXPECT_EQ(input.ControlAt(At(250, 0)), below);
    Click({0, 0});
    Click({250, 0});
    EXPECT_EQ(belowClicks, 1);
}

TEST_F(ScrollFixture, DragsThatStartOutsideTheViewDoNotScroll) {
    Drag({0, 500}, 0, -200);
    EXPECT_EQ(content->Position().y, 0.f);
    Drag({-250, 0}, 0, 200);  // starts on the button below
    EXPECT_EQ(content->Position().y, 0.f);
    EXPECT_EQ(belowClicks, 0);  // released off the button
}

TEST_F(ScrollFixture, OnlyEnabledAxesScroll) {
    content->SetSize({800, content->Size().y});  // centred: x scrolls from -200 to 200
    Drag({0, 0}, -100, 0);
    EXPECT_EQ(content->Position().x, 0.f);
    view->GetScrollView()->horizontal = true;
    Drag({0, 0}, -100, 0);
    EXPECT_NEAR(content->Position().x, -100, 0.01f);
    Drag({0, 0}, -400, 0);
    EXPECT_NEAR(content->Position().x, -200, 0.01f);
    EXPECT_NEAR(UiInput::NormalizedPosition(*view).x, 1, 1e-4f);
}

TEST_F(ScrollFixture, PressOnTheViewCountsAsAControlPressUntilReleased) {
    input.Update({true, true, false, At(0, -100)});
    EXPECT_TRUE(input.PressOnControl());
    input.Update({false, true, false, At(0, 0)});
    EXPECT_TRUE(input.PressOnControl());
    input.Update({false, true, true, At(0, 0)});
    EXPECT_FALSE(input.PressOnControl());
}

TEST_F(ScrollFixture, NormalizedPositionRunsFromTopToBottom) {
    UiInput::SetNormalizedPosition(*view, {0, 0.25f});
    EXPECT_NEAR(content->Position().y, 450, 0.01f);
    UiInput::SetNormalizedPosition(*view, {0, 1});
    EXPECT_NEAR(content->Position().y, 0, 0.01f);
    UiInput::SetNormalizedPosition(*view, {0, -3});
    EXPECT_NEAR(content->Position().y, 600, 0.01f);
    // Content shorter than the view stays at the top.
    content->SetSize({content->Size().x, 300});
    UiInput::SetNormalizedPosition(*view, {0, 0});
    EXPECT_NEAR(content->Position().y, 0, 0.01f);
    EXPECT_EQ(UiInput::NormalizedPosition(*view).y, 1.f);
}

struct TouchCase {
    const char* name;
    bool sprite, spriteTakes;
    bool text, textTakes;
    bool clicks;
};

void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }

class GraphicTouches : public ::testing::TestWithParam<TouchCase> {};

TEST_P(GraphicTouches, AControlWhoseOwnGraphicsTakeNoTouchesDoesNotClick) {
    const TouchCase& c = GetParam();
    UICamera camera{540, 960};
    Node root{"UI"};
    root.SetSize(camera.CanvasSize());
    UiInput input{root, camera};
    Node& button = root.AddChild("Button");
    button.SetSize({200, 100});
    int clicks = 0;
    button.AddButton().AddListener([&] { ++clicks; });
    if (c.sprite) button.AddSprite().raycastTarget = c.spriteTakes;
    if (c.text) button.AddText().raycastTarget = c.textTakes;
    Vec2 p = camera.CanvasToScreenPoint({0, 0, 0}).XY();
    input.Update({true, true, false, p});
    input.Update({false, true, true, p});
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphicTouches,
                         ::testing::Values(TouchCase{"NoGraphic", false, false, false, false, true},
                                           TouchCase{"SpriteTakes", true, true, false, false, true},
                                           TouchCase{"SpriteRefuses", true, false, false, false, false},
                                           TouchCase{"TextTakesForIt", true, false, true, true, true},
                                           TouchCase{"BothRefuse", true, false, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
