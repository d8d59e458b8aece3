/*
 * Drives a TextInput through focus, typing and Dispatch, and records what the focused field's
 * receiver gets. Edits wait between calls until Dispatch hands them over as one batch. A node that
 * is hidden or destroyed loses the focus at the next Dispatch.
 */
#include "engine/platform/TextInput.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

struct Received {
    std::vector<TextEdit> edits;
    int calls = 0;
};

// The receiver holds a reference, so r must still be alive at any Dispatch that can reach it.
TextInput::Receiver Into(Received& r) {
    return [&r](const std::vector<TextEdit>& edits, double) {
        ++r.calls;
        r.edits.insert(r.edits.end(), edits.begin(), edits.end());
    };
}

TEST(TextInputTest, TextWithoutFocusIsDropped) {
    TextInput input;
    Node field("Field");
    Received r;
    input.Type("lost");
    input.Focus(field.Handle(), Into(r));
    input.Dispatch(0);
    EXPECT_EQ(r.calls, 1);
    EXPECT_TRUE(r.edits.empty());
}

TEST(TextInputTest, EditsReachTheFocusedFieldInOrderOncePerFrame) {
    TextInput input;
    Node field("Field");
    Received r;
    input.Focus(field.Handle(), Into(r));
    input.Type("ab");
    input.Backspace();
    input.Type("c");
    input.Dispatch(0);
    ASSERT_EQ(r.edits.size(), 3u);
    EXPECT_EQ(r.edits[0].text, "ab");
    EXPECT_EQ(r.edits[1].kind, TextEdit::Kind::Backspace);
    EXPECT_EQ(r.edits[2].text, "c");
    // The first Dispatch emptied the queue, yet the focused field is called again with an empty
    // batch: calls rises to 2 while edits stays at 3.
    input.Dispatch(1);
    EXPECT_EQ(r.calls, 2);
    EXPECT_EQ(r.edits.size(), 3u);
}

TEST(TextInputTest, FocusMovesAndEndsWithAHiddenOrDestroyedNode) {
    TextInput input;
    Node root("Root");
    Node& first = root.AddChild("First");
    Node& second = root.AddChild("Second");
    Received a, b;
    input.Focus(first.Handle(), Into(a));
    input.Type("x");
    input.Focus(second.Handle(), Into(b));  // pending text of the old field does not leak into the new one
    input.Dispatch(0);
    EXPECT_EQ(a.calls, 0);
    EXPECT_TRUE(b.edits.empty());

    second.SetActive(false);
    input.Dispatch(0);
    EXPECT_FALSE(input.HasFocus());

    input.Focus(first.Handle(), Into(a));
    first.Destroy();
    input.Dispatch(0);
    EXPECT_FALSE(input.HasFocus());
    EXPECT_EQ(a.calls, 0);
}

TEST(TextInputTest, AFloodOfTextStaysBounded) {
    TextInput input;
    Node field("Field");
    Received r;
    input.Focus(field.Handle(), Into(r));
    // That is 409600 bytes within one frame. The sum below must equal the limit exactly, so text
    // is accepted right up to it.
    for (int i = 0; i < 100; ++i) input.Type(std::string(4096, 'a'));
    input.Dispatch(0);
    size_t bytes = 0;
    for (const auto& e : r.edits) bytes += e.text.size();
    EXPECT_EQ(bytes, TextInput::kMaxPendingBytes);
}

}  // namespace
}  // namespace pm
