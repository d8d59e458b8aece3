/*
 * Binds the phone-prize widgets to named child nodes and writes their values into them. Each
 * constructor looks its parts up once through Part and keeps references, so the node tree must
 * outlive the widget. After that the setters touch only those references: SetData fills texts and
 * bars, SetGet swaps the button's handler, and SetSelect switches a draw cell's light and
 * background together.
 */
#include "game/prize/IphoneWidgets.h"

#include "engine/tween/Tweener.h"
#include "game/shell/CompEx.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace pm {

namespace {

// Throws with the node's name and the path, so constructors can bind references without null tests
// and a wrong layout stops at construction.
Node& Part(Node& node, const char* path) {
    Node* n = node.Find(path);
    if (!n) throw std::runtime_error("phone-prize part " + node.Name() + " has no " + path);
    return *n;
}

Text& TextOf(Node& node) { return node.GetText() ? *node.GetText() : node.AddText(); }
Sprite& SpriteOf(Node& node) { return node.GetSprite() ? *node.GetSprite() : node.AddSprite(); }

constexpr double kLightTurnSeconds = 2.0;
const Rgba kSelectedBg = Rgba::White();
const Rgba kIdleBg{0, 0, 0, 1};

// The lambda takes unsigned char because std::tolower is undefined for negative char values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

ItemIphoneSignin::ItemIphoneSignin(Node& node)
    : _node(node), _title(SpriteOf(Part(node, "Title"))), _count(TextOf(Part(node, "Count"))), _signed(Part(node, "Signed")) {}

void ItemIphoneSignin::SetData(const SpriteFrame& title, int count, bool isSigned) {
    _title.SetFrame(title);
    _count.SetString(fmt::format("x{}", count));
    _signed.SetActive(isSigned);
}

ItemIphoneTask::ItemIphoneTask(Node& node)
    : _node(node),
      _count(TextOf(Part(node, "Count"))),
      _progress(TextOf(Part(node, "Progress"))),
      _name(TextOf(Part(node, "Name"))),
      _fill(Part(node, "Bar/Fill").GetFilledImage() ? *Part(node, "Bar/Fill").GetFilledImage()
                                                     : Part(node, "Bar/Fill").AddFilledImage()),
      _get(std::make_unique<SimpleButton>(Part(node, "Get"))) {}

void ItemIphoneTask::SetData(const std::string& taskName, int count, int progress, int targetLevel) {
    _taskName = taskName;
    _count.SetString(fmt::format("x{}", count));
    // Levels passed beyond the target count for nothing more: the task reads full, never "4/3".
    const int shown = std::clamp(progress, 0, std::max(targetLevel, 0));
    _progress.SetString(fmt::format("{}/{}", shown, targetLevel));
    _name.SetString(fmt::format("Pass level {}", targetLevel));
    // The cast comes before the division to avoid integer division: progress 4 of 10 fills 0.4. A
    // target of 0 gives an empty bar instead of dividing by zero.
    _fill.SetFillAmount(targetLevel > 0 ? static_cast<float>(shown) / targetLevel : 0.f);
}

void ItemIphoneTask::SetGet(bool enabled, std::function<void()> onGet) {
    // The earlier handler is dropped first, so a repeated call doesn't leave an old callback
    // attached.
    _get->RemoveHandler();
    CompEx::SetEnable(_get->Root(), enabled);
    if (enabled && onGet) _get->AddHandler(std::move(onGet));
}

ItemLuck::ItemLuck(Node& node, Tweener& tweener)
    : _node(node),
      _bg(SpriteOf(Part(node, "Bg"))),
      _light(Part(node, "Light")),
      _amount(TextOf(Part(node, "Amount"))),
      _tweener(tweener) {
    SetSelect(false);
}

void ItemLuck::SetSelect(bool selected) {
    _selected = selected;
    // The turn loops endlessly, so it is killed before the angle is reset; otherwise it would go
    // on rotating the light, and selecting twice would run two turns.
    _turn.Kill();
    _light.SetActive(selected);
    _light.SetRotation({_light.Rotation().x, _light.Rotation().y, 0});
    Rgba bg = selected ? kSelectedBg : kIdleBg;
    // Replaces the alpha of 1 in kIdleBg, leaving an idle cell's black see-through.
    bg.a = selected ? 1.f : 0.55f;
    _bg.SetColor(bg);
    if (selected)
        _turn = _tweener.RotateZ(_light, -360.f, kLightTurnSeconds).SetEase(Ease::Linear).SetLoops(-1).SetTarget(_light);
}

void ItemLuck::SetPrize(const std::string& amount) { _amount.SetString(amount); }

ItemFxAccount::ItemFxAccount(Node& node, TextInput& input, const std::string& key)
    : _key(key), _field(Part(node, "Input"), input) {
    // A key "City" gives the title "City" and the placeholder "Enter city".
    TextOf(Part(node, "Title")).SetString(key);
    TextOf(Part(node, "Input/Placeholder")).SetString(fmt::format("Enter {}", Lower(key)));
}

}  // namespace pm
