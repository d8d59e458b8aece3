#include "engine/platform/TextInput.h"

namespace pm {

void TextInput::Type(const std::string& text) {
    if (!text.empty()) Add({text, TextKey::Backspace});
}

void TextInput::Press(TextKey key) { Add({std::string(), key}); }

void TextInput::Add(TextEdit edit) {
    if (_observer.edit) _observer.edit(edit);
    _pending.push_back(std::move(edit));
}

const std::vector<TextEdit>& TextInput::BeginFrame() {
    if (_observer.frame) _observer.frame();
    _frame = std::move(_pending);
    _pending.clear();
    return _frame;
}

}  // namespace pm
