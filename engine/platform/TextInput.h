#pragma once
// Text typed on the keyboard (or scripted headless) and the editing keys, gathered from raw events and
// read once per frame in the order they came, as the pointer is.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pm {

enum class TextKey : uint8_t { Backspace, Delete, Enter, Left, Right, Home, End };

// Typed text (UTF-8; a paste arrives as typed text) or, when `text` is empty, an editing key.
struct TextEdit {
    std::string text;
    TextKey key = TextKey::Backspace;
    bool IsKey() const { return text.empty(); }
};

class TextInput {
public:
    // Sees every edit in order; `frame` marks where one frame's input ends (a recording's seam).
    struct Observer {
        std::function<void(const TextEdit&)> edit;
        std::function<void()> frame;
    };
    void SetObserver(Observer observer) { _observer = std::move(observer); }

    void Type(const std::string& text);
    void Press(TextKey key);
    // Closes the edits since the last frame into this frame's input.
    const std::vector<TextEdit>& BeginFrame();
    const std::vector<TextEdit>& Edits() const { return _frame; }

private:
    void Add(TextEdit edit);

    std::vector<TextEdit> _frame;
    std::vector<TextEdit> _pending;
    Observer _observer;
};

}  // namespace pm
