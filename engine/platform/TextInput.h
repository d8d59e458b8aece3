#pragma once
// Keyboard text for the one focused text field: typed and pasted text and backspaces, gathered from the
// window's events (or scripted headless) and handed to the field once per frame.
#include "engine/scene/Node.h"

#include <functional>
#include <string>
#include <vector>

namespace pm {

struct TextEdit {
    enum class Kind { Insert, Backspace };
    Kind kind = Kind::Insert;
    std::string text;  // UTF-8, for Insert
};

class TextInput {
public:
    // Called once per frame while its field has focus, with the frame's edits (often none) and the run time.
    using Receiver = std::function<void(const std::vector<TextEdit>& edits, double runTime)>;

    // Edits cap a frame's pending input so that a flood of events or a huge paste stays bounded.
    static constexpr size_t kMaxPendingBytes = 64 * 1024;

    // Typed or pasted text (UTF-8); dropped while no field has focus.
    void Type(std::string text);
    void Backspace();

    // Gives the keyboard to the field on `owner`; it keeps it until another field takes it, it calls
    // Blur, or its node is destroyed or deactivated.
    void Focus(NodeHandle owner, Receiver receiver);
    void Blur(const Node& owner);
    bool HasFocus() const { return static_cast<bool>(_owner); }
    const Node* FocusedNode() const { return _owner.Get(); }

    // Once per frame: drops a focus whose node is gone or hidden, then hands the edits to the focused field.
    void Dispatch(double runTime);

private:
    NodeHandle _owner;
    Receiver _receiver;
    std::vector<TextEdit> _pending;
    size_t _pendingBytes = 0;
};

}  // namespace pm
