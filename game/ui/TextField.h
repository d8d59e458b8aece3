#pragma once
// A one-line text entry: a tap gives it the keyboard; typed and pasted text goes in at the end, backspace
// takes the last character out, a blinking caret shows where, and the length is capped.
#include "engine/platform/TextInput.h"
#include "engine/scene/Node.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pm {

class TextField {
public:
    // Longest text a field holds, in characters (code points): the longest e-mail address there is.
    static constexpr size_t kMaxChars = 254;
    // Half a blink of the caret, in seconds.
    static constexpr double kCaretHalfPeriod = 0.5;

    // The node takes taps (a Button is added when it has none); its child "Text" shows the text and its
    // optional child "Placeholder" shows while the text is empty.
    TextField(Node& node, TextInput& input, size_t maxChars = kMaxChars);
    ~TextField();
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    const std::string& GetText() const { return _text; }
    // Replaces the text; input over the limit is cut at the limit and reported as refused.
    void SetText(std::string_view text);
    // Called when input was refused because the field was full (the part that fitted is kept).
    void OnRefused(std::function<void()> callback) { _onRefused = std::move(callback); }

    void Focus();
    void Blur();
    bool Focused() const { return _input.FocusedNode() == &_node; }
    Node& Root() const { return _node; }

    // Appends the valid, printable characters of UTF-8 text up to the limit; false when some were cut off.
    bool Append(std::string_view utf8);
    void Backspace();

    // Characters (code points) of well-formed UTF-8.
    static size_t CharCount(std::string_view utf8);

private:
    void OnFrame(const std::vector<TextEdit>& edits, double runTime);
    void Refresh();
    std::string ShownTail() const;

    Node& _node;
    TextInput& _input;
    Text& _label;
    Node* _placeholder;
    size_t _maxChars;
    std::string _text;
    size_t _chars = 0;
    bool _caretOn = false;
    std::function<void()> _onRefused;
};

}  // namespace pm
