#include "engine/platform/UiInput.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pm {
namespace {

bool Clickable(const Node& n) {
    if (!n.ActiveInHierarchy() || !n.InputEnabled()) return false;
    if (const Button* b = n.GetButton()) return b->interactable;
    if (const Toggle* t = n.GetToggle()) return t->interactable;
    return false;
}

// Draw order: parents before children, and sorted overlays last, as the renderer draws them.
void Collect(Node& n, int order, std::vector<std::pair<int, Node*>>& out) {
    if (!n.activeSelf) return;
    if (n.sortingOrder) order = *n.sortingOrder;
    out.emplace_back(order, &n);
    for (auto& c : n.Children()) Collect(*c, order, out);
}

bool Contains(const Node& n, Vec2 canvasPoint) {
    Vec2 size = n.size;
    if (const Button* b = n.GetButton(); b && (b->hitSize.x > 0 || b->hitSize.y > 0)) size = b->hitSize;
    if (size.x <= 0 || size.y <= 0) return false;
    Vec2 local = n.WorldMatrix().Inverse().Apply(canvasPoint);
    float left = -n.pivot.x * size.x, bottom = -n.pivot.y * size.y;
    return local.x >= left && local.x <= left + size.x && local.y >= bottom && local.y <= bottom + size.y;
}

}  // namespace

Node* UiInput::ControlAt(Vec2 screen) const {
    Vec3 canvas = _camera.ScreenToCanvasPoint({screen.x, screen.y, 0});
    std::vector<std::pair<int, Node*>> nodes;
    Collect(_root, 0, nodes);
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if (Clickable(*it->second) && Contains(*it->second, canvas.XY())) return it->second;
    return nullptr;
}

void UiInput::Update(const PointerState& pointer) {
    if (pointer.down) {
        Node* control = ControlAt(pointer.position);
        _pressed = control ? control->Handle() : NodeHandle();
    }
    if (!pointer.up) return;
    Node* pressed = _pressed.Get();
    _pressed = NodeHandle();
    if (!pressed || ControlAt(pointer.position) != pressed) return;
    if (Toggle* t = pressed->GetToggle()) {
        pressed->SetToggle(!t->isOn);
        if (t->onValueChanged) t->onValueChanged(pressed->GetToggle()->isOn);
    }
    if (Button* b = pressed->GetButton()) {
        auto listeners = b->onClick;  // a listener may change the list
        for (auto& f : listeners) f();
    }
}

}  // namespace pm
