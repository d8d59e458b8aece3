#pragma once
// Keyboard text for the one focused text field: typed and pasted text and the editing keys, gathered from
// the window's events (or scripted headless) in the order they came and handed to the field once per frame.
#include "engine/scene/Node.h"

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
    // Called once per frame while its field has focus, with the frame's edits (often none) and the run time.
    using Receiver = std::function<void(const std::vector<TextEdit>& edits, double runTime)>;
    // Sees every edit that is taken, in order; `frame` marks where one frame's input ends (a recording's seam).
    struct Observer {
        std::function<void(const TextEdit&)> edit;
        std::function<void()> frame;
    };

    // A frame's input is capped, so that a flood of events or a huge paste stays bounded.
    static constexpr size_t kMaxFrameBytes = 64 * 1024;
    static constexpr size_t kMaxFrameEdits = 1024;

    void SetObserver(Observer observer) { _observer = std::move(observer); }

    // Typed or pasted text and editing keys; dropped while no field has focus.
    void Type(std::string text);
    void Press(TextKey key);

    // Gives the keyboard to the field on `owner`; it keeps it until another field takes it, it calls
    // Blur, or its node is destroyed or deactivated. `lost` is called when a field whose node still exists
    // loses it, so that it can draw itself unfocused.
    void Focus(NodeHandle owner, Receiver receiver, std::function<void()> lost = nullptr);
    void Blur(const Node& owner);
    bool HasFocus() const { return static_cast<bool>(_owner); }
    const Node* FocusedNode() const { return _owner.Get(); }

    // Once per frame: closes the edits since the last frame into this frame's input, drops a focus whose
    // node is gone or hidden, then hands the edits to the focused field.
    void BeginFrame(double runTime);
    // This frame's edits.
    const std::vector<TextEdit>& Edits() const { return _frame; }

private:
    void Add(TextEdit edit);
    void ClearPending();

    // Forgets the focus; the field that had it hears so when its node is still there.
    void Drop();

    NodeHandle _owner;
    Receiver _receiver;
    std::function<void()> _lost;
    std::vector<TextEdit> _frame;
    std::vector<TextEdit> _pending;
    size_t _pendingBytes = 0;
    Observer _observer;
};

}  // namespace pm
