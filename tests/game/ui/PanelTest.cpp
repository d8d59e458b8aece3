// The panel base's animations and one-time set-up, and the row and progress-point widgets.
#include "engine/core/ServiceRegistry.h"
#include "engine/tween/Tweener.h"
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleChildrenCon.h"
#include "game/ui/SimpleLock.h"
#include "game/ui/SimpleToggle.h"

#include <gtest/gtest.h>

using namespace pm;

namespace {

// A panel that counts its hook calls and notes the node's state when they run. The starting values
// are ones a correct run must overwrite: true for activeWhenHidden and -1 for alphaAtShow, which
// is outside the alpha range.
class CountingPanel final : public BaseUI {
public:
    using BaseUI::BaseUI;
    int inits = 0, shows = 0, hides = 0;
    bool activeWhenHidden = true;
    float alphaAtShow = -1;

protected:
    void InternalInit() override { ++inits; }
    void InternalAnimShow(const std::any&) override {
        ++shows;
        // Without a canvas group the -1 stays, and the fade test's check for 0 fails.
        if (auto* g = Root().GetCanvasGroup()) alphaAtShow = g->Alpha();
    }
    void InternalAnimHide() override {
        ++hides;
        activeWhenHidden = Root().ActiveSelf();
    }
};

// Holds what a panel needs. The tweener is declared before the registry that refers to it, so it
// is destroyed after it.
struct Rig {
    Rig() { registry.BindInstance<Tweener>(tweener); }
    // Advances the tweens by `seconds` in frames of 1/60 s.
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not
        // lose one: 0.15 s gives 9 frames and 0.2 s gives 12.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) tweener.Update(1.0 / 60);
    }
    Tweener tweener;
    ServiceRegistry registry;
    Node root{"Panel"};
};

}  // namespace

TEST(BaseUI, DefaultsFadeInOverAThirdOfASecondAndHideAtOnce) {
    Rig r;
    CountingPanel panel(r.root, r.registry);
    // Starts inactive so that the next check proves Show() activated the node.
    r.root.SetActive(false);
    panel.Show();
    EXPECT_TRUE(r.root.ActiveSelf());
    EXPECT_EQ(panel.shows, 1);
    EXPECT_FLOAT_EQ(panel.alphaAtShow, 0.f);  // the show step runs at the start of the fade
    // Nine frames in, the fade is under way; twelve more make 0.35 s, past its end.
    r.Run(0.15);
    const float mid = r.root.GetCanvasGroup()->Alpha();
    EXPECT_GT(mid, 0.2f);
    EXPECT_LT(mid, 1.f);
    r.Run(0.2);
    EXPECT_FLOAT_EQ(r.root.GetCanvasGroup()->Alpha(), 1.f);
    // The default exit has no animation, so the hide is complete on return with no frame run. The
    // hook runs after the node is switched off.
    panel.Hide();
    EXPECT_FALSE(r.root.ActiveSelf());
    EXPECT_EQ(panel.hides, 1);
    EXPECT_FALSE(panel.activeWhenHidden);
}

TEST(BaseUI, ScaleTypesGrowInAndShrinkOutOverTheirDurations) {
    Rig r;
    CountingPanel panel(r.root, r.registry);
    panel.AnimData.EnterAnimType = EViewAnim::EScale;
    panel.AnimData.ExitAnimType = EViewAnim::EScale;
    panel.AnimData.EnterAnimDuraiton = 0.3f;
    panel.AnimData.ExitAnimDuration = 0.6f;
    panel.Show();
    EXPECT_FLOAT_EQ(r.root.Scale().x, 0.f);
    // At 0.2 s of a 0.3 s entry the scale has no upper check, since it may exceed 1. At 0.35 s it
    // must be exactly 1.
    r.Run(0.2);
    EXPECT_GT(r.root.Scale().x, 0.5f);  // back-out passes 1 before settling
    r.Run(0.15);
    EXPECT_FLOAT_EQ(r.root.Scale().x, 1.f);
    panel.Hide();
    // At 0.5 s of the 0.6 s exit the panel must still be active and its hide hook not yet called.
    // Both change once the tween ends, before 0.65 s.
    r.Run(0.5);
    EXPECT_TRUE(r.root.ActiveSelf());
    EXPECT_EQ(panel.hides, 0);
    EXPECT_GT(r.root.Scale().x, 0.f);
    r.Run(0.15);
    EXPECT_FALSE(r.root.ActiveSelf());
    EXPECT_EQ(panel.hides, 1);
    EXPECT_FLOAT_EQ(r.root.Scale().x, 0.f);
}

TEST(BaseUI, InternalInitRunsOnceHoweverOftenThePanelIsShown) {
    Rig r;
    CountingPanel panel(r.root, r.registry);
    for (int i = 0; i < 3; ++i) {
        panel.Show();
        // Long enough for the default entry to finish before the panel is hidden.
        r.Run(0.4);
        panel.Hide();
    }
    EXPECT_EQ(panel.inits, 1);
    EXPECT_EQ(panel.shows, 3);
    EXPECT_EQ(panel.hides, 3);
}

TEST(BaseAnimData, TemplateSettingsAreReadAndBadOnesRefused) {
    Node root("Panel");
    root.AddChild("Card");
    // AnimContainer names a child of the given root. Keys left out keep their defaults, here no
    // exit animation and a 0.3 s entry.
    auto d = BaseAnimData::FromTemplate(
        {{"AnimContainer", "Card"}, {"EnterAnimType", "EScale"}, {"ExitAnimDuration", 0.6}}, root);
    EXPECT_EQ(d.AnimContainer.Get(), root.Find("Card"));
    EXPECT_EQ(d.EnterAnimType, EViewAnim::EScale);
    EXPECT_EQ(d.ExitAnimType, EViewAnim::ENone);
    EXPECT_FLOAT_EQ(d.ExitAnimDuration, 0.6f);
    EXPECT_FLOAT_EQ(d.EnterAnimDuraiton, 0.3f);
    // Three kinds of bad value are refused with the same exception: an unknown animation name, a
    // duration out of range and a child that does not exist.
    EXPECT_THROW(BaseAnimData::FromTemplate({{"EnterAnimType", "Spin"}}, root), std::invalid_argument);
    EXPECT_THROW(BaseAnimData::FromTemplate({{"ExitAnimDuration", 1e9}}, root), std::invalid_argument);
    EXPECT_THROW(BaseAnimData::FromTemplate({{"AnimContainer", "Nope"}}, root), std::invalid_argument);
}

TEST(SimpleChildrenCon, MakeItemsCreatesMissingRowsAndHidesExtraOnes) {
    // One call to MakeItems. The list keeps its extra rows, so going from 5 to 2 leaves five
    // children with the last three inactive.
    struct Case {
        int children;
        int need;
        size_t countAfter;
        std::vector<bool> active;
    };
    const std::vector<Case> cases = {
        {3, 5, 5, {true, true, true, true, true}},
        {5, 2, 5, {true, true, false, false, false}},
        {3, 0, 3, {false, false, false}},
        {4, 4, 4, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        Node parent("List");
        for (int i = 0; i < c.children; ++i) parent.AddChild("Row" + std::to_string(i));
        int made = 0;
        // The factory runs once per missing row: with 3 children and 5 needed it is called twice,
        // and with 4 and 4 not at all.
        SimpleChildrenCon::MakeItems(
            [&] {
                ++made;
                return std::make_unique<Node>("New");
            },
            parent, c.need);
        ASSERT_EQ(parent.ChildCount(), c.countAfter) << c.children << "->" << c.need;
        EXPECT_EQ(made, std::max(0, c.need - c.children));
        for (size_t i = 0; i < c.active.size(); ++i) EXPECT_EQ(parent.Child(i)->ActiveSelf(), c.active[i]) << i;
        if (c.need > c.children) {
            // New rows go at the end, after the ones that were already there.
            EXPECT_EQ(parent.Child(parent.ChildCount() - 1)->Name(), "New");
        }
    }
}

TEST(SimpleLock, UnlockTwiceStartsOnePulseAndGainStopsIt) {
    Tweener tweener;
    Node point("Point");
    // The lock works on these named children of the point, so they must exist before it is built.
    for (const char* part : {"Unlock", "Lock", "Text", "Icon"}) point.AddChild(part);
    SimpleLock lock(point, tweener, {}, {});
    lock.Unlock(false);
    lock.Unlock(false);
    EXPECT_TRUE(lock.Pulsing());
    EXPECT_TRUE(lock.Enabled());
    // The second Unlock(false) keeps the running pulse; another tween would make this 2.
    EXPECT_EQ(tweener.ActiveCount(), 1u);
    EXPECT_FALSE(point.Find("Lock")->ActiveSelf());
    EXPECT_TRUE(point.Find("Unlock")->ActiveSelf());
    // Half a second into the pulse the scale may be away from 1, so the check after Gain() shows
    // that it is put back.
    for (int i = 0; i < 30; ++i) tweener.Update(1.0 / 60);
    lock.Gain();
    EXPECT_FALSE(lock.Pulsing());
    EXPECT_FALSE(lock.Enabled());
    EXPECT_FLOAT_EQ(point.Find("Unlock")->Scale().x, 1.f);
    EXPECT_TRUE(point.Find("Unlock")->ActiveSelf());
    // With true the point is treated as already gained: it is unlocked without a pulse.
    lock.Unlock(true);
    EXPECT_FALSE(lock.Pulsing());
    lock.Lock();
    EXPECT_TRUE(point.Find("Lock")->ActiveSelf());
    EXPECT_FALSE(point.Find("Unlock")->ActiveSelf());
}

TEST(SimpleToggle, AClickRunsTheOneStoredActionAndNeverChangesTheLook) {
    Node node("Sound");
    Node& on = node.AddChild("On");
    Node& off = node.AddChild("Off");
    SimpleToggle toggle(node, on, off);
    toggle.OnPointerClick();  // nothing stored: nothing happens
    int first = 0, second = 0;
    toggle.AddHandler([&] { ++first; });
    // Replaces the first handler, so one click adds to second and leaves first at 0.
    toggle.AddHandler([&] { ++second; });
    toggle.Toggle(false);
    // Clicks through the node's button after the look was set to off. The On and Off nodes stay as
    // Toggle(false) left them, so changing the look is up to the handler.
    for (auto& f : node.GetButton()->onClick) f();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(on.ActiveSelf());
    EXPECT_TRUE(off.ActiveSelf());
}
