/*
 * Feeds hand-made pointer states to the UI input and checks which control of a small node tree
 * reacts. The fixture owns the camera, the tree and the input object; tests name points in canvas
 * pixels, At turns them into screen points, and each Update stands for one frame. A press and its
 * release therefore take two calls on the same input object, which has to remember the pressed
 * control in between.
 */
#include "engine/platform/UiInput.h"

#include <gtest/gtest.h>

using namespace pm;

namespace {

struct UiFixture : ::testing::Test {
    UICamera camera{540, 960};  // half the reference size: one canvas pixel is half a screen pixel
    Node root{"UI"};
    // Built from root and camera, so it must stay declared below them: members are initialised in
    // declaration order.
    UiInput input{root, camera};
    int clicks = 0, overlayClicks = 0;

    void SetUp() override {
        root.SetSize(camera.CanvasSize());
        Node& button = root.AddChild("Button");
        button.SetSize({200, 100});
        button.SetPosition({0, -400, 0});
        button.AddButton().AddListener([this] { ++clicks; });
    }
    // Screen point of a canvas point.
    Vec2 At(float x, float y) { return camera.CanvasToScreenPoint({x, y, 0}).XY(); }
    void Click(Vec2 down, Vec2 up) {
        // The values are down, held, up and position: a press frame, followed at once by a release
        // frame.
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
    // Switched back on so that only the overlay can stop the next click.
    button.GetCanvasGroup()->interactable = true;
    EXPECT_EQ(clicks, 0);

    // An overlay drawn above (sorting order) takes the click even though it comes first in the tree.
    auto overlay = std::make_unique<Node>("Overlay");
    overlay->SetSize({1080, 1920});
    overlay->SetSortingOrder(100);
    overlay->AddButton().AddListener([this] { ++overlayClicks; });
    root.AddChild(std::move(overlay)).SetSiblingIndex(0);
    Click(At(0, -400), At(0, -400));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(overlayClicks, 1);
}

TEST_F(UiFixture, ToggleFlipsAndShowsItsOnOrOffChild) {
    Node& toggle = root.AddChild("Sound");
    toggle.SetSize({100, 100});
    toggle.SetPosition({300, 300, 0});
    toggle.AddChild("On");
    toggle.AddChild("Off");
    toggle.SetToggle(true);
    // Starts at true, so reading false later proves that the callback ran.
    bool reported = true;
    toggle.GetToggle()->onValueChanged = [&](bool on) { reported = on; };
    Click(At(300, 300), At(300, 300));
    EXPECT_FALSE(toggle.GetToggle()->isOn);
    EXPECT_FALSE(reported);
    EXPECT_FALSE(toggle.Find("On")->ActiveSelf());
    EXPECT_TRUE(toggle.Find("Off")->ActiveSelf());
}

TEST_F(UiFixture, APressedControlShrinksUntilThePointerLetsItGo) {
    Node& button = *root.Find("Button");
    button.SetScale({1.5f, 1.5f, 1});
    Node& toggle = root.AddChild("Toggle");
    toggle.SetSize({100, 100});
    toggle.SetPosition({0, 300, 0});
    toggle.AddToggle();
    struct Case {
        Node* control;
        Vec2 down;
        Vec2 up;
        int clicksAfter;
    };
    // Released at the edge of its own rect, outside the shrunk one, a button still clicks.
    for (const Case& c : {Case{&button, At(0, -400), At(148, -400), 1}, Case{&button, At(0, -400), At(0, 0), 1},
                          Case{&toggle, At(0, 300), At(0, 300), 1}}) {
        const Vec3 own = c.control->Scale();
        input.Update({true, true, false, c.down});
        EXPECT_FLOAT_EQ(c.control->Scale().x, own.x * 0.92f) << c.control->Name();
        EXPECT_FLOAT_EQ(c.control->Scale().y, own.y * 0.92f);
        // Still held but not newly pressed: the factor must not be applied a second time, which
        // would give 0.8464.
        input.Update({false, true, false, c.down});
        EXPECT_FLOAT_EQ(c.control->Scale().x, own.x * 0.92f);
        input.Update({false, false, true, c.up});
        EXPECT_EQ(c.control->Scale(), own) << c.control->Name();
        EXPECT_EQ(clicks, c.clicksAfter);
    }
    EXPECT_TRUE(toggle.GetToggle()->isOn);
}
