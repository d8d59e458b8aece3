#include "engine/platform/UiInput.h"

#include <gtest/gtest.h>

using namespace pm;

namespace {

struct UiFixture : ::testing::Test {
    UICamera camera{540, 960};  // half the reference size: one canvas pixel is half a screen pixel
    Node root{"UI"};
    UiInput input{root, camera};
    int clicks = 0, overlayClicks = 0;

    void SetUp() override {
        root.size = camera.CanvasSize();
        Node& button = root.AddChild("Button");
        button.size = {200, 100};
        button.position = {0, -400, 0};
        button.AddButton().AddListener([this] { ++clicks; });
    }
    // Screen point of a canvas point.
    Vec2 At(float x, float y) { return camera.CanvasToScreenPoint({x, y, 0}).XY(); }
    void Click(Vec2 down, Vec2 up) {
        input.Update({true, true, false, down});
        input.Update({false, false, true, up});
    }
};

}  // namespace

TEST_F(UiFixture, PressAndReleaseOnTheSameButtonClicksIt) {
    Click(At(0, -400), At(90, -360));
    EXPECT_EQ(clicks, 1);
    Click(At(0, -400), At(0, 0));       // released elsewhere
    Click(At(300, -400), At(0, -400));  // pressed elsewhere
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, InactiveGreyedAndCoveredButtonsDoNotClick) {
    Node& button = *root.Find("Button");
    button.GetButton()->interactable = false;
    Click(At(0, -400), At(0, -400));
    button.GetButton()->interactable = true;
    button.AddCanvasGroup().interactable = false;
    Click(At(0, -400), At(0, -400));
    button.GetCanvasGroup()->interactable = true;
    EXPECT_EQ(clicks, 0);

    // An overlay drawn above (sorting order) takes the click even though it comes first in the tree.
    auto overlay = std::make_unique<Node>("Overlay");
    overlay->size = {1080, 1920};
    overlay->sortingOrder = 100;
    overlay->AddButton().AddListener([this] { ++overlayClicks; });
    root.AddChild(std::move(overlay)).SetSiblingIndex(0);
    Click(At(0, -400), At(0, -400));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(overlayClicks, 1);
}

TEST_F(UiFixture, ToggleFlipsAndShowsItsOnOrOffChild) {
    Node& toggle = root.AddChild("Sound");
    toggle.size = {100, 100};
    toggle.position = {300, 300, 0};
    toggle.AddChild("On");
    toggle.AddChild("Off");
    toggle.SetToggle(true);
    bool reported = true;
    toggle.GetToggle()->onValueChanged = [&](bool on) { reported = on; };
    Click(At(300, 300), At(300, 300));
    EXPECT_FALSE(toggle.GetToggle()->isOn);
    EXPECT_FALSE(reported);
    EXPECT_FALSE(toggle.Find("On")->activeSelf);
    EXPECT_TRUE(toggle.Find("Off")->activeSelf);
}
