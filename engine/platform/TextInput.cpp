#include "engine/platform/TextInput.h"

#include <utility>

namespace pm {

void TextInput::Type(std::string text) {
    if (!_owner || text.empty() || _pendingBytes >= kMaxPendingBytes) return;
    if (text.size() > kMaxPendingBytes - _pendingBytes) text.resize(kMaxPendingBytes - _pendingBytes);
    _pendingBytes += text.size();
    _pending.push_back({TextEdit::Kind::Insert, std::move(text)});
}

void TextInput::Backspace() {
    if (!_owner || _pending.size() >= kMaxPendingBytes) return;
    _pending.push_back({TextEdit::Kind::Backspace, {}});
}

void TextInput::Focus(NodeHandle owner, Receiver receiver) {
    if (!(_owner == owner)) {
        _pending.clear();
        _pendingBytes = 0;
    }
    _owner = std::move(owner);
    _receiver = std::move(receiver);
}

void TextInput::Blur(const Node& owner) {
    if (_owner.Get() != &owner) return;
    _owner = {};
    _receiver = nullptr;
    _pending.clear();
    _pendingBytes = 0;
}

void TextInput::Dispatch(double runTime) {
    Node* owner = _owner.Get();
    if (owner && !owner->ActiveInHierarchy()) {
        Blur(*owner);
        owner = nullptr;
    }
    if (!owner) {
        _owner = {};
        _receiver = nullptr;
        return;
    }
    std::vector<TextEdit> edits = std::exchange(_pending, {});
    _pendingBytes = 0;
    // The receiver may move the focus; it runs on its own copy.
    Receiver receiver = _receiver;
    receiver(edits, runTime);
}

}  // namespace pm
