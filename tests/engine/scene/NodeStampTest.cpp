// Writes stamp what drawing must look at again: the written node and its ancestors, never a sibling, and the
// node's own drawing only for what it draws itself.
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace pm;

namespace {

// root -> parent -> {node, sibling}; node -> {child, spare}. Stamps are checked against the epoch before the write.
struct Tree {
    Node root{"Root"};
    Node& parent = root.AddChild("Parent");
    Node& node = parent.AddChild("Node");
    Node& sibling = parent.AddChild("Sibling");
    Node& child = node.AddChild("Child");
    Node& spare = node.AddChild("Spare");

    Tree() {
        node.AddSprite();
        node.AddText();
        node.AddFilledImage();
        node.AddCanvasGroup();
    }
};

struct WriteCase {
    const char* name;
    std::function<void(Tree&)> write;
    bool redrawsNode;        // stamps the node's own drawing
    bool stampsNode = true;  // false where the write lands on the parent's list of children only
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class EachWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(EachWrite, StampsTheNodeAndItsAncestorsOnly) {
    Tree t;
    uint64_t before = Node::EndEpoch();
    GetParam().write(t);
    EXPECT_GT(t.root.ChangedAt(), before);
    EXPECT_GT(t.parent.ChangedAt(), before);
    EXPECT_EQ(t.node.ChangedAt() > before, GetParam().stampsNode);
    EXPECT_EQ(t.node.DrawnAt() > before, GetParam().redrawsNode);
    EXPECT_LE(t.sibling.ChangedAt(), before);
    EXPECT_LE(t.child.ChangedAt(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EachWrite,
    ::testing::Values(WriteCase{"Position", [](Tree& t) { t.node.SetPosition({1, 2, 0}); }, false},
                      WriteCase{"Scale", [](Tree& t) { t.node.SetScale({2, 2, 1}); }, false},
                      WriteCase{"Rotation", [](Tree& t) { t.node.SetRotation({0, 0, 30}); }, false},
                      WriteCase{"Anchor", [](Tree& t) { t.node.SetAnchor({0, 1}); }, false},
                      WriteCase{"Active", [](Tree& t) { t.node.SetActive(false); }, false},
                      WriteCase{"SortingOrder", [](Tree& t) { t.node.SetSortingOrder(3); }, false},
                      WriteCase{"GroupAlpha", [](Tree& t) { t.node.GetCanvasGroup()->SetAlpha(0.5f); }, false},
                      WriteCase{"Size", [](Tree& t) { t.node.SetSize({10, 10}); }, true},
                      WriteCase{"Pivot", [](Tree& t) { t.node.SetPivot({0, 0}); }, true},
                      WriteCase{"SpriteColour", [](Tree& t) { t.node.GetSprite()->SetColor({1, 0, 0, 1}); }, true},
                      WriteCase{"SpriteFlip", [](Tree& t) { t.node.GetSprite()->SetFlipX(true); }, true},
                      WriteCase{"TextString", [](Tree& t) { t.node.GetText()->SetString("16"); }, true},
                      WriteCase{"TextGrey", [](Tree& t) { t.node.GetText()->SetGrey(true); }, true},
                      WriteCase{"Fill", [](Tree& t) { t.node.GetFilledImage()->SetFillAmount(0.5f); }, true},
                      WriteCase{"DrawAgain", [](Tree& t) { t.node.DrawAgain(); }, true},
                      WriteCase{"ChildAdded", [](Tree& t) { t.node.AddChild("New"); }, false},
                      WriteCase{"ChildRemoved", [](Tree& t) { t.spare.Destroy(); }, false},
                      WriteCase{"ChildRenamed", [](Tree& t) { t.child.SetName("Content"); }, true},
                      WriteCase{"Reordered", [](Tree& t) { t.sibling.SetSiblingIndex(0); }, false, false},
                      WriteCase{"Moved", [](Tree& t) { t.sibling.SetParent(t.root); }, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NodeStamp, AWriteOfTheSameValueStampsNothing) {
    Tree t;
    t.node.SetPosition({1, 2, 0});
    t.node.GetSprite()->SetColor({1, 0, 0, 1});
    uint64_t before = Node::EndEpoch();
    t.node.SetPosition({1, 2, 0});
    t.node.SetActive(true);
    t.node.GetSprite()->SetColor({1, 0, 0, 1});
    t.node.GetText()->SetString("");
    t.node.AddSprite();
    EXPECT_LE(t.root.ChangedAt(), before);
    EXPECT_LE(t.node.DrawnAt(), before);
}

// Once a node carries this epoch's stamp the walk up stops there; a node moved under a new parent in the
// same epoch must still stamp its new ancestors.
TEST(NodeStamp, ANodeMovedAfterItsStampStampsItsNewAncestors) {
    Tree t;
    Node other{"Other"};
    uint64_t before = Node::EndEpoch();
    t.child.SetPosition({5, 0, 0});
    t.node.SetParent(other);
    t.child.SetPosition({6, 0, 0});
    EXPECT_GT(other.ChangedAt(), before);
    EXPECT_GT(t.parent.ChangedAt(), before);
}

}  // namespace
