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

void TextInput::Focus(NodeHandle owner, Receiver receiver, std::function<void()> lost) {
    // What was typed for the old field does not leak into the new one.
    if (!(_owner == owner)) {
        ClearPending();
        Drop();
    }
    _owner = std::move(owner);
    _receiver = std::move(receiver);
    _lost = std::move(lost);
}

void TextInput::Blur(const Node& owner) {
    if (_owner.Get() != &owner) return;
    ClearPending();
    Drop();
}

void TextInput::Drop() {
    const bool alive = _owner.Get() != nullptr;
    _owner = {};
    _receiver = nullptr;
    // The state is already clear, so the field that hears it reads itself as unfocused.
    if (auto lost = std::exchange(_lost, nullptr); lost && alive) lost();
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
        Drop();
        _frame.clear();
        return;
    }
    // The receiver may move the focus; it runs on its own copy.
    Receiver receiver = _receiver;
    receiver(_frame, runTime);
}

}  // namespace pm
