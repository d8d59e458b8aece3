#include "game/ui/TextField.h"

#include "engine/platform/TextRenderer.h"

#include <stdexcept>

namespace pm {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s` (overlong forms, surrogates and values above
// U+10FFFF are malformed), or 0 when it is malformed.
size_t SequenceLength(std::string_view s, char32_t& cp) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(0);
    size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || len > s.size()) return 0;
    cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t i = 1; i < len; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t kMinOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinOfLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Line breaks, tabs and other control characters have no place in a one-line field.
bool Printable(char32_t cp) { return cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0); }

}  // namespace

TextField::TextField(Node& node, TextInput& input, size_t maxChars)
    : _node(node),
      _input(input),
      _label([&]() -> Text& {
          Node* text = node.Find("Text");
          if (!text || !text->GetText()) throw std::runtime_error("text field " + node.Name() + " has no text Text");
          return *text->GetText();
      }()),
      _placeholder(node.Find("Placeholder")),
      _maxChars(maxChars) {
    Button& button = node.GetButton() ? *node.GetButton() : node.AddButton();
    button.AddListener([this] { Focus(); });
    Refresh();
}

TextField::~TextField() { _input.Blur(_node); }

size_t TextField::CharCount(std::string_view utf8) {
    size_t count = 0;
    for (size_t i = 0; i < utf8.size(); ++count) {
        char32_t cp = 0;
        size_t len = SequenceLength(utf8.substr(i), cp);
        i += len ? len : 1;
    }
    return count;
}

void TextField::SetText(std::string_view text) {
    _text.clear();
    _chars = 0;
    bool fitted = Append(text);
    if (!fitted && _onRefused) _onRefused();
    Refresh();
}

bool TextField::Append(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        size_t len = SequenceLength(utf8.substr(i), cp);
        if (len == 0) {
            ++i;  // a stray byte is dropped, never shown
            continue;
        }
        if (Printable(cp)) {
            if (_chars >= _maxChars) return false;
            _text.append(utf8.substr(i, len));
            ++_chars;
        }
        i += len;
    }
    return true;
}

void TextField::Backspace() {
    if (_text.empty()) return;
    size_t end = _text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(_text[end]) & 0xC0) == 0x80) --end;
    _text.erase(end);
    --_chars;
}

void TextField::Focus() {
    _input.Focus(
        _node.Handle(), [this](const std::vector<TextEdit>& edits, double runTime) { OnFrame(edits, runTime); },
        [this] {
            _caretOn = false;
            Refresh();
        });
    _caretOn = true;
    Refresh();
}

void TextField::Blur() { _input.Blur(_node); }

void TextField::OnFrame(const std::vector<TextEdit>& edits, double runTime) {
    bool refused = false;
    for (const TextEdit& edit : edits) {
        if (edit.IsKey()) {
            // The caret stays at the end: of the editing keys only Backspace has a meaning here.
            if (edit.key == TextKey::Backspace) Backspace();
        } else if (!Append(edit.text)) {
            refused = true;
        }
    }
    bool caretOn = static_cast<long long>(runTime / kCaretHalfPeriod) % 2 == 0;
    if (edits.empty() && caretOn == _caretOn) return;
    _caretOn = caretOn || !edits.empty();
    Refresh();
    if (refused && _onRefused) _onRefused();
}

std::string TextField::ShownTail() const {
    // DejaVu Sans averages a little over half the font size per character; the end of a long text is the
    // part being typed, so that is what stays in view.
    float width = _node.Size().x > 0 ? _node.Size().x : 600.f;
    size_t fits = static_cast<size_t>(width / (_label.FontSize() * 0.6f));
    if (fits < 2 || _chars <= fits) return _text;
    size_t skip = _chars - (fits - 1);
    size_t at = 0;
    for (size_t n = 0; n < skip && at < _text.size(); ++n) {
        ++at;
        while (at < _text.size() && (static_cast<unsigned char>(_text[at]) & 0xC0) == 0x80) ++at;
    }
    return "\u2026" + _text.substr(at);
}

void TextField::Refresh() {
    bool focused = Focused();
    if (_placeholder) _placeholder->SetActive(_text.empty() && !focused);
    // A hidden caret keeps its width, so the text does not jump as it blinks.
    const char* caret = !focused ? "" : _caretOn ? "|" : "<color=#00000000>|</color>";
    // What the player typed is drawn as typed: a tag in it is text, never a colour or a sprite.
    _label.SetString(TextRenderer::Literal(ShownTail()) + caret);
}

}  // namespace pm
