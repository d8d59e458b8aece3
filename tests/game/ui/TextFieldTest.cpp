// The text entry widget: focus by tap, typed and pasted text, backspace over multi-byte characters, the caret,
// the length cap and odd bytes.
#include "engine/platform/TextInput.h"
#include "engine/platform/TextRenderer.h"
#include "game/ui/TextField.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pm;

namespace {

struct FieldRig {
    FieldRig() {
        fieldNode.SetSize({700, 120});
        fieldNode.AddChild("Text").AddText().SetFontSize(40);
        fieldNode.AddChild("Placeholder");
    }
    void Tap() {
        for (auto& f : fieldNode.GetButton()->onClick) f();
    }
    // One frame of typed input at `time`.
    void Frame(double time = 0) { input.BeginFrame(time); }
    const std::string& Shown() { return fieldNode.Find("Text")->GetText()->String(); }

    TextInput input;
    Node fieldNode{"Field"};
};

}  // namespace

TEST(TextField, TypesOnlyOnceTappedAndShowsABlinkingCaret) {
    FieldRig r;
    TextField field(r.fieldNode, r.input);
    EXPECT_TRUE(r.fieldNode.Find("Placeholder")->ActiveSelf());
    r.input.Type("ignored");
    r.Frame();
    EXPECT_EQ(field.GetText(), "");

    r.Tap();
    EXPECT_TRUE(field.Focused());
    EXPECT_FALSE(r.fieldNode.Find("Placeholder")->ActiveSelf());
    r.input.Type("user@");
    r.input.Type("example.com");
    r.Frame(0.1);
    EXPECT_EQ(field.GetText(), "user@example.com");
    EXPECT_EQ(r.Shown(), "user@example.com|");
    r.Frame(0.6);  // second half of the blink: the caret keeps its room but is invisible
    EXPECT_EQ(r.Shown(), "user@example.com<color=#00000000>|</color>");

    field.Blur();
    EXPECT_EQ(r.Shown(), "user@example.com");
}

TEST(TextField, BackspaceTakesWholeCharacters) {
    FieldRig r;
    TextField field(r.fieldNode, r.input);
    r.Tap();
    r.input.Type("a\xC3\xA9\xE2\x82\xAC");  // a, e-acute, euro sign
    r.input.Press(TextKey::Backspace);
    r.Frame();
    EXPECT_EQ(field.GetText(), "a\xC3\xA9");
    r.input.Press(TextKey::Backspace);
    r.input.Press(TextKey::Backspace);
    r.input.Press(TextKey::Backspace);
    r.Frame();
    EXPECT_EQ(field.GetText(), "");
}

TEST(TextField, OddBytesAndControlCharactersNeverGetIn) {
    struct Case {
        const char* in;
        const char* kept;
    };
    const Case cases[] = {
        {"ab\ncd\t", "abcd"},
        {"x\xFFy", "xy"},              // not UTF-8
        {"\xC0\xAFz", "z"},            // overlong slash
        {"\xED\xA0\x80q", "q"},        // a surrogate half
        {"\xE2\x82", ""},              // cut short
        {"ok\x7F", "ok"},
    };
    for (const Case& c : cases) {
        FieldRig r;
        TextField field(r.fieldNode, r.input);
        field.SetText(c.in);
        EXPECT_EQ(field.GetText(), c.kept) << c.in;
    }
}

TEST(TextField, RefusesInputBeyondTheLimitAndSaysSo) {
    FieldRig r;
    TextField field(r.fieldNode, r.input);
    int refused = 0;
    field.OnRefused([&] { ++refused; });
    r.Tap();
    r.input.Type(std::string(30000, 'a'));  // a huge paste
    r.Frame();
    EXPECT_EQ(TextField::CharCount(field.GetText()), TextField::kMaxChars);
    EXPECT_EQ(refused, 1);
    r.input.Type("\xE2\x82\xAC");
    r.Frame();
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(field.GetText().size(), TextField::kMaxChars);
    // The shown part is the end of the text, sized to the field.
    EXPECT_LT(TextField::CharCount(r.Shown()), 40u);

    r.input.Press(TextKey::Backspace);
    r.input.Type("\xE2\x82\xAC");
    r.Frame();
    EXPECT_EQ(TextField::CharCount(field.GetText()), TextField::kMaxChars);
    EXPECT_EQ(field.GetText().substr(field.GetText().size() - 3), "\xE2\x82\xAC");
    EXPECT_EQ(refused, 2);
}

TEST(TextField, ADestroyedFieldGivesUpTheKeyboard) {
    FieldRig r;
    {
        TextField field(r.fieldNode, r.input);
        r.Tap();
        EXPECT_TRUE(r.input.HasFocus());
    }
    EXPECT_FALSE(r.input.HasFocus());
}

// Only the field that has the keyboard shows a caret: however a field loses it, it is drawn without one.
TEST(TextField, AFieldThatLosesTheKeyboardDrawsNoCaret) {
    struct Case {
        const char* how;
        std::function<void(FieldRig&, TextField&, Node&)> loseFocus;
    };
    const Case cases[] = {
        {"another field tapped",
         [](FieldRig&, TextField&, Node& other) {
             for (auto& f : other.GetButton()->onClick) f();
         }},
        {"blurred", [](FieldRig&, TextField& field, Node&) { field.Blur(); }},
        {"its panel hidden",
         [](FieldRig& r, TextField&, Node&) {
             r.fieldNode.SetActive(false);
             r.Frame(0.2);
             r.fieldNode.SetActive(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        FieldRig r;
        TextField field(r.fieldNode, r.input);
        Node otherNode("Other");
        otherNode.AddChild("Text").AddText();
        TextField other(otherNode, r.input);

        r.Tap();
        r.input.Type("typed");
        r.Frame(0.1);
        ASSERT_EQ(r.Shown(), "typed|");
        c.loseFocus(r, field, otherNode);
        EXPECT_FALSE(field.Focused());
        EXPECT_EQ(r.Shown(), "typed");
        r.Frame(1.1);  // a blink later
        EXPECT_EQ(r.Shown(), "typed");
    }
}

// Tags the player types or pastes are drawn as the characters they are; the caret stays the field's own.
TEST(TextField, TypedMarkupIsShownAsText) {
    for (const std::string typed : {"<color=#FF0000>me</color>", "<sprite=\"Font\" name=\"c\">", "a<noparse>"}) {
        FieldRig r;
        TextField field(r.fieldNode, r.input);
        r.Tap();
        r.input.Type(typed);
        r.Frame(0.1);
        EXPECT_EQ(field.GetText(), typed);
        const Rgba base = r.fieldNode.Find("Text")->GetText()->Color();
        EXPECT_EQ(TextRenderer::ParseMarkup(r.Shown(), base), (std::vector<TextLine>{{{typed + "|", base}}}))
            << r.Shown();
        r.Frame(0.6);  // the hidden half of the blink is still the field's own markup
        EXPECT_EQ(TextRenderer::ParseMarkup(r.Shown(), base),
                  (std::vector<TextLine>{{{typed, base}, {"|", Rgba{0, 0, 0, 0}}}}))
            << r.Shown();
    }
}
