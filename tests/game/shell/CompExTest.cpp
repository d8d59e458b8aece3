/*
 * Checks how CompEx turns text into sprite markup, changes alpha, switches buttons and panels on
 * and off, and scrolls a list. The panel tests share a fixture that builds a small node tree and
 * sends a press and a release through UiInput, so an enabled state is judged by the click that
 * arrives as well as by its flags. The scroll tests run a task on virtual time: the call returns
 * at once, and frames must then be stepped before the content moves.
 */
#include "game/shell/CompEx.h"

#include "engine/core/FrameScheduler.h"
#include "engine/platform/UiInput.h"
#include "tests/support/VirtualTime.h"

#include <gtest/gtest.h>

#include <string>

namespace pm {
namespace {

struct RiceCase {
    const char* info;
    const char* font;
    const char* expected;
};

TEST(CompExTest, SetRiceTextWritesOneSpritePerCharacter) {
    const RiceCase cases[] = {
        {"$10000", "char_spin",
         R"(<sprite="char_spin" name="$"><sprite="char_spin" name="1"><sprite="char_spin" name="0">)"
         R"(<sprite="char_spin" name="0"><sprite="char_spin" name="0"><sprite="char_spin" name="0">)"},
        {"1,5", "f", R"(<sprite="f" name="1"><sprite="f" name=","><sprite="f" name="5">)"},
        // A character of several bytes stays whole.
        {"€2", "f", R"(<sprite="f" name="€"><sprite="f" name="2">)"},
        {"", "f", ""},
    };
    for (const RiceCase& c : cases) {
        Node node;
        Text& text = node.AddText();
        // Old text is put in first, so the empty case proves that the string is replaced and not
        // left alone or appended to.
        text.SetString("old");
        CompEx::SetRiceText(text, c.info, c.font);
        EXPECT_EQ(text.String(), c.expected) << c.info;
    }
}

TEST(CompExTest, SetAlphaKeepsTheColour) {
    Node spriteNode, imageNode, textNode;
    Sprite& sprite = spriteNode.AddSprite();
    sprite.SetColor({0.2f, 0.4f, 0.6f, 1});
    CompEx::SetAlpha(sprite, 0.25f);
    EXPECT_EQ(sprite.Color(), (Rgba{0.2f, 0.4f, 0.6f, 0.25f}));
    FilledImage& image = imageNode.AddFilledImage();
    // Alpha starts at 0 here and goes to 1, the reverse of the text case below, so both ends of
    // the range are written over a different value.
    image.SetColor({1, 0, 0, 0});
    CompEx::SetAlpha(image, 1);
    EXPECT_EQ(image.Color(), (Rgba{1, 0, 0, 1}));
    Text& text = textNode.AddText();
    text.SetColor({0, 1, 0, 1});
    CompEx::SetAlpha(text, 0);
    EXPECT_EQ(text.Color(), (Rgba{0, 1, 0, 0}));
}

// A panel with a button at the centre of a 540 x 960 screen.
struct PanelFixture : ::testing::Test {
    UICamera camera{540, 960};
    Node root{"UI"};
    UiInput input{root, camera};
    Node* panel = nullptr;
    Node* button = nullptr;
    int clicks = 0;

    void SetUp() override {
        root.SetSize(camera.CanvasSize());
        panel = &root.AddChild("Panel");
        panel->SetSize({800, 800});
        panel->AddSprite();
        button = &panel->AddChild("Button");
        button->SetSize({200, 100});
        button->AddSprite();
        button->AddButton().AddListener([this] { ++clicks; });
        button->AddChild("Label").AddText().SetString("Go");
    }
    // Canvas point (0, 0, 0) is the middle of the screen, where the button lies. A click needs two
    // updates at the same point, the press first and then the release.
    void Click() {
        Vec2 p = camera.CanvasToScreenPoint({0, 0, 0}).XY();
        input.Update({true, true, false, p});
        input.Update({false, true, true, p});
    }
};

TEST_F(PanelFixture, ADisabledButtonIsGreyTakesNoTouchesAndDoesNotClick) {
    CompEx::SetEnable(*button, false);
    const Sprite& image = *button->GetSprite();
    EXPECT_TRUE(image.hasGreyEffect);
    EXPECT_TRUE(image.Grey());
    EXPECT_FALSE(image.raycastTarget);
    EXPECT_FALSE(button->GetButton()->interactable);
    // The label is not the button's own graphic.
    EXPECT_FALSE(button->Find("Label")->GetText()->Grey());
    Click();
    EXPECT_EQ(clicks, 0);

    CompEx::SetEnable(*button, true);
    // Enabling turns the grey off but leaves the effect on the image, so a later panel switch can
    // still find it.
    EXPECT_TRUE(image.hasGreyEffect);
    EXPECT_FALSE(image.Grey());
    EXPECT_TRUE(image.raycastTarget);
    EXPECT_TRUE(button->GetButton()->interactable);
    Click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(PanelFixture, APanelGreysOnlyItsGreyableGraphicsAndStopsAllTouches) {
    CompEx::SetEnable(*button, true);  // gives the button's image its effect
    // The label is made inactive so that the checks below also prove that the panel switch reaches
    // inactive descendants.
    button->Find("Label")->SetActive(false);
    CompEx::SetPanelEnable(*panel, false);
    EXPECT_TRUE(button->GetSprite()->Grey());
    // The panel's own sprite was not given a grey effect, so it keeps its colour although it does
    // lose its touches.
    EXPECT_FALSE(panel->GetSprite()->Grey());
    const Text& label = *button->Find("Label")->GetText();
    EXPECT_FALSE(label.Grey());
    for (bool takes : {panel->GetSprite()->raycastTarget, button->GetSprite()->raycastTarget, label.raycastTarget})
        EXPECT_FALSE(takes);
    // The panel switch leaves the button's own flag alone. The click is lost because no graphic
    // under the pointer takes touches, so enabling the panel need not restore interactable.
    EXPECT_TRUE(button->GetButton()->interactable);
    Click();
    EXPECT_EQ(clicks, 0);

    CompEx::SetPanelEnable(*panel, true);
    EXPECT_FALSE(button->GetSprite()->Grey());
    EXPECT_TRUE(label.raycastTarget);
    Click();
    EXPECT_EQ(clicks, 1);
}

using Loop = test::VirtualTime;

struct ScrollCase {
    const char* name;
    float firstY, firstHeight;
    float contentHeight, viewHeight, viewPivotY;
    float expected;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ScrollToTop : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollToTop, MovesTheContentTwoFramesLater) {
    const ScrollCase& c = GetParam();
    Loop loop;
    Node view{"List"};
    view.AddScrollView();
    view.SetSize({400, c.viewHeight});
    view.SetPivot({0.5f, c.viewPivotY});
    Node& first = view.AddChild("Item");
    first.SetPosition({0, c.firstY, 0});
    first.SetSize({400, c.firstHeight});
    Node& content = view.AddChild("Content");
    content.SetSize({400, c.contentHeight});
    // 123 differs from the expected result of every case, so an early or absent move shows up; x
    // is 7 to prove that the scroll changes y alone.
    content.SetPosition({7, 123, 0});
    Task<void> task = CompEx::ScrollToTop(view, 0.5f);
    loop.Frame();
    // After one frame the content must still be where it was; the move belongs to the second.
    EXPECT_EQ(content.Position().y, 123);
    loop.Frame();
    EXPECT_TRUE(task.IsDone());
    EXPECT_FLOAT_EQ(content.Position().y, c.expected);
    EXPECT_EQ(content.Position().x, 7);
}

// With a content of 2000 and a view of 600 the last position is 1400. An item at -1600 exceeds
// 1400 + 100 and stops there; one at -900 gives 900 - 600 * (1 - 0.5) = 600. With the pivot at the
// top nothing is subtracted, so 900 stays 900.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollToTop,
    ::testing::Values(
        // |y| below twice the first item's height: back to the top.
        ScrollCase{"NearTheTop", -150, 100, 2000, 600, 0.5f, 0},
        // Past the content's end less the view, plus one item: the last position.
        ScrollCase{"PastTheEnd", -1600, 100, 2000, 600, 0.5f, 1400},
        // Between: |y| less the part of the view above its pivot.
        ScrollCase{"Between", -900, 100, 2000, 600, 0.5f, 600},
        ScrollCase{"BetweenTopPivot", 900, 100, 2000, 600, 1, 900}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompExTest, ScrollToTopOfAViewGoneMeanwhileDoesNothing) {
    Loop loop;
    auto view = std::make_unique<Node>("List");
    view->AddChild("Content");
    Task<void> task = CompEx::ScrollToTop(*view, 1);
    // The node dies while the task is waiting for its frames. The task must notice this when it
    // resumes and finish normally, without touching the destroyed node.
    view.reset();
    loop.Frame();
    loop.Frame();
    EXPECT_TRUE(task.IsDone());
}

}  // namespace
}  // namespace pm
