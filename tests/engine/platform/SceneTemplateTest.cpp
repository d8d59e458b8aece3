// Template members of the scene features: slice borders, grey-scale effects, touches and scroll views.
#include "engine/assets/AssetLoader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace pm;

namespace {

// Writes a JSON template into a temporary folder, has an AssetLoader instantiate it and checks the
// node tree that comes back. The children differ in which keys they set, so a value read from the
// template can be told apart from a default. The tree is used after the folder object and the
// loader have gone out of scope, so it must not depend on either.
std::unique_ptr<Node> Build(const std::string& json) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "templates/UI");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // loader reads it.
    std::ofstream(dir / "templates/UI/Panel.json") << json;
    AssetLoader loader(dir.Path(), nullptr);
    return loader.Instantiate("UI/Panel");
}

TEST(SceneTemplate, ReadsBordersGreyTouchesAndScrollViews) {
    auto panel = Build(R"({"name": "Panel", "sprite": {"border": [48, 40, 32, 24], "grey": true},
        "children": [
            {"name": "Label", "text": {"text": "Cash", "grey": false, "raycastTarget": false}},
            {"name": "Bar", "image": {"raycastTarget": false}},
            {"name": "List", "size": [400, 600], "scroll": {"horizontal": true, "vertical": false},
             "children": [{"name": "Content"}]},
            {"name": "Plain", "sprite": {}, "scroll": {}}]})");
    const Sprite& sprite = *panel->GetSprite();
    EXPECT_EQ(sprite.Border(), (SliceBorder{48, 40, 32, 24}));
    EXPECT_TRUE(sprite.Grey());
    EXPECT_TRUE(sprite.hasGreyEffect);
    EXPECT_TRUE(sprite.raycastTarget);

    const Text& label = *panel->Find("Label")->GetText();
    EXPECT_FALSE(label.Grey());
    // hasGreyEffect follows the presence of the "grey" key and not its value, which is false here.
    EXPECT_TRUE(label.hasGreyEffect);
    EXPECT_FALSE(label.raycastTarget);
    const FilledImage& bar = *panel->Find("Bar")->GetFilledImage();
    EXPECT_FALSE(bar.hasGreyEffect);
    EXPECT_FALSE(bar.raycastTarget);

    const ScrollView* list = panel->Find("List")->GetScrollView();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->horizontal);
    EXPECT_FALSE(list->vertical);

    Node& plain = *panel->Find("Plain");
    EXPECT_TRUE(plain.GetSprite()->Border().IsZero());
    EXPECT_FALSE(plain.GetSprite()->hasGreyEffect);
    EXPECT_TRUE(plain.GetScrollView()->vertical);
    EXPECT_FALSE(plain.GetScrollView()->horizontal);
}

}  // namespace
