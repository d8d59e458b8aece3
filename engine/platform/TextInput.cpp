#include "engine/platform/TextInput.h"

#include <utility>

namespace pm {

void TextInput::Type(std::string text) {
    if (text.empty() || _pendingBytes >= kMaxFrameBytes) return;
    if (text.size() > kMaxFrameBytes - _pendingBytes) text.resize(kMaxFrameBytes - _pendingBytes);
    Add({std::move(text), TextKey::Backspace});
}

void TextInput::Press(TextKey key) { Add({std::string(), key}); }

void TextInput::Add(TextEdit edit) {
    if (!_owner || _pending.size() >= kMaxFrameEdits) return;
    _pendingBytes += edit.text.size();
    if (_observer.edit) _observer.edit(edit);
    _pending.push_back(std::move(edit));
}

void TextInput::ClearPending() {
    _pending.clear();
    _pendingBytes = 0;
}

void TextInput::Focus(NodeHandle owner, Receiver receiver) {
    // What was typed for the old field does not leak into the new one.
    if (!(_owner == owner)) ClearPending();
    _owner = std::move(owner);
    _receiver = std::move(receiver);
}

void TextInput::Blur(const Node& owner) {
    if (_owner.Get() != &owner) return;
    _owner = {};
    _receiver = nullptr;
    ClearPending();
}

void TextInput::BeginFrame(double runTime) {
    if (_observer.frame) _observer.frame();
    _frame = std::exchange(_pending, {});
    _pendingBytes = 0;
    Node* owner = _owner.Get();
    if (owner && !owner->ActiveInHierarchy()) {
        Blur(*owner);
        owner = nullptr;
    }
    if (!owner) {
        _owner = {};
        _receiver = nullptr;
        _frame.clear();
        return;
    }
    // The receiver may move the focus; it runs on its own copy.
    Receiver receiver = _receiver;
    receiver(_frame, runTime);
}

}  // namespace pm
