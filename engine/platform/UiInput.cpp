#include "engine/platform/UiInput.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pm {
namespace {

// A control whose own graphics all refuse touches is passed over, as a graphic without raycasts is.
bool TakesTouches(const Node& n) {
    const Sprite* s = n.GetSprite();
    const FilledImage* i = n.GetFilledImage();
    const Text* t = n.GetText();
    if (!s && !i && !t) return true;
    return (s && s->raycastTarget) || (i && i->raycastTarget) || (t && t->raycastTarget);
}

bool Clickable(const Node& n) {
    if (!n.ActiveInHierarchy() || !n.InputEnabled() || !TakesTouches(n)) return false;
    if (const Button* b = n.GetButton()) return b->interactable;
    if (const Toggle* t = n.GetToggle()) return t->interactable;
    return false;
}

bool Scrollable(const Node& n) { return n.GetScrollView() && n.ActiveInHierarchy() && n.InputEnabled(); }

// Draw order: parents before children, and sorted overlays last, as the renderer draws them.
void Collect(Node& n, int order, std::vector<std::pair<int, Node*>>& out) {
    if (!n.ActiveSelf()) return;
    if (n.SortingOrder()) order = *n.SortingOrder();
    out.emplace_back(order, &n);
    for (auto& c : n.Children()) Collect(*c, order, out);
}

bool RectContains(const Node& n, Vec2 size, Vec2 canvasPoint) {
    if (size.x <= 0 || size.y <= 0) return false;
    Vec2 local = n.WorldMatrix().Inverse().Apply(canvasPoint);
    float left = -n.Pivot().x * size.x, bottom = -n.Pivot().y * size.y;
    return local.x >= left && local.x <= left + size.x && local.y >= bottom && local.y <= bottom + size.y;
}

bool Contains(const Node& n, Vec2 canvasPoint) {
    Vec2 size = n.Size();
    if (const Button* b = n.GetButton(); b && (b->hitSize.x > 0 || b->hitSize.y > 0)) size = b->hitSize;
    return RectContains(n, size, canvasPoint);
}

// Scroll views above a node whose content it is in: the node is only hit inside their rects.
bool InsideScrollViews(const Node& n, Vec2 canvasPoint) {
    for (const Node* child = &n; const Node* parent = child->Parent(); child = parent) {
        if (parent->GetScrollView() && parent->Find("Content") == child &&
            !RectContains(*parent, parent->Size(), canvasPoint))
            return false;
    }
    return true;
}

// The innermost scroll view whose content holds the node.
Node* EnclosingScrollView(Node& n) {
    for (Node* child = &n; Node* parent = child->Parent(); child = parent)
        if (parent->GetScrollView() && parent->Find("Content") == child) return Scrollable(*parent) ? parent : nullptr;
    return nullptr;
}

struct Range {
    float min, max;
};

// Content positions along y from the one showing its top edge (max scroll up) to the one showing its
// bottom edge; content shorter than the view stays at its top.
Range VerticalRange(const Node& view, const Node& content) {
    float h = content.Size().y * std::abs(content.Scale().y), viewH = view.Size().y;
    float top = (1 - content.Anchor().y) * viewH - (1 - content.Pivot().y) * h;
    float bottom = -content.Anchor().y * viewH + content.Pivot().y * h;
    return {top, std::max(top, bottom)};
}

// Content positions along x from the one showing its right edge to the one showing its left edge;
// content narrower than the view stays at its left.
Range HorizontalRange(const Node& view, const Node& content) {
    float w = content.Size().x * std::abs(content.Scale().x), viewW = view.Size().x;
    float left = -content.Anchor().x * viewW + content.Pivot().x * w;
    float right = (1 - content.Anchor().x) * viewW - (1 - content.Pivot().x) * w;
    return {std::min(left, right), left};
}

}  // namespace

Node* UiInput::ScrollContent(const Node& scrollView) { return scrollView.Find("Content"); }

Vec2 UiInput::NormalizedPosition(const Node& scrollView) {
    const Node* content = ScrollContent(scrollView);
    if (!content) return {0, 1};
    Range h = HorizontalRange(scrollView, *content), v = VerticalRange(scrollView, *content);
    Vec2 n{0, 1};
    if (h.max > h.min) n.x = std::clamp((h.max - content->Position().x) / (h.max - h.min), 0.f, 1.f);
    if (v.max > v.min) n.y = std::clamp(1 - (content->Position().y - v.min) / (v.max - v.min), 0.f, 1.f);
    return n;
}

void UiInput::SetNormalizedPosition(Node& scrollView, Vec2 position) {
    Node* content = ScrollContent(scrollView);
    if (!content) return;
    Range h = HorizontalRange(scrollView, *content), v = VerticalRange(scrollView, *content);
    content->SetPosition({Lerp(h.max, h.min, std::clamp(position.x, 0.f, 1.f)),
                          Lerp(v.max, v.min, std::clamp(position.y, 0.f, 1.f)), content->Position().z});
}

UiInput::Hit UiInput::HitAt(Vec2 screen) const {
    Vec2 canvas = _camera.ScreenToCanvasPoint({screen.x, screen.y, 0}).XY();
    std::vector<std::pair<int, Node*>> nodes;
    Collect(_root, 0, nodes);
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        Node& n = *it->second;
        if (Clickable(n) && Contains(n, canvas) && InsideScrollViews(n, canvas))
            return {&n, EnclosingScrollView(n)};
        if (Scrollable(n) && RectContains(n, n.Size(), canvas) && InsideScrollViews(n, canvas)) return {nullptr, &n};
    }
    return {};
}

Node* UiInput::ControlAt(Vec2 screen) const { return HitAt(screen).control; }

void UiInput::Drag(Vec2 screen) {
    Node* view = _scroll.Get();
    Node* content = view ? ScrollContent(*view) : nullptr;
    if (!content) return;
    if (!_dragging) {
        if ((screen - _dragFrom).Length() < kDragThreshold) return;
        // From here on the press scrolls; it no longer clicks. Measuring from this point avoids a jump.
        _dragging = true;
        LetGo();
        _dragFrom = screen;
        _contentFrom = content->Position();
        return;
    }
    Affine toView = view->WorldMatrix().Inverse();
    Vec2 from = toView.Apply(_camera.ScreenToCanvasPoint({_dragFrom.x, _dragFrom.y, 0}).XY());
    Vec2 to = toView.Apply(_camera.ScreenToCanvasPoint({screen.x, screen.y, 0}).XY());
    const ScrollView& scroll = *view->GetScrollView();
    Vec3 at = content->Position();
    if (scroll.horizontal) {
        Range h = HorizontalRange(*view, *content);
        at.x = std::clamp(_contentFrom.x + (to.x - from.x), h.min, h.max);
    }
    if (scroll.vertical) {
        Range v = VerticalRange(*view, *content);
        at.y = std::clamp(_contentFrom.y + (to.y - from.y), v.min, v.max);
    }
    content->SetPosition(at);
}

void UiInput::PressDown(Node& control) {
    const float share = control.GetButton() ? control.GetButton()->pressScale : control.GetToggle()->pressScale;
    _pressed = control.Handle();
    _pressedScale = control.Scale();
    control.SetScale({_pressedScale.x * share, _pressedScale.y * share, _pressedScale.z});
}

void UiInput::LetGo() {
    if (Node* control = _pressed.Get()) control->SetScale(_pressedScale);
    _pressed = NodeHandle();
}

void UiInput::Update(const PointerState& pointer) {
    if (pointer.down) {
        Hit hit = HitAt(pointer.position);
        LetGo();
        if (hit.control) PressDown(*hit.control);
        _scroll = hit.scrollView ? hit.scrollView->Handle() : NodeHandle();
        _dragging = false;
        _dragFrom = pointer.position;
    }
    if (pointer.held && _scroll) Drag(pointer.position);
    if (!pointer.up) return;
    _scroll = NodeHandle();
    _dragging = false;
    Node* pressed = _pressed.Get();
    LetGo();
    if (!pressed || ControlAt(pointer.position) != pressed) return;
    // Handlers may destroy the control: copies run, and the node is looked up again in between.
    NodeHandle handle = pressed->Handle();
    if (Toggle* t = pressed->GetToggle()) {
        pressed->SetToggle(!t->isOn);
        bool isOn = pressed->GetToggle()->isOn;
        if (auto changed = t->onValueChanged) changed(isOn);
    }
    pressed = handle.Get();
    if (Button* b = pressed ? pressed->GetButton() : nullptr) {
        auto listeners = b->onClick;
        for (auto& f : listeners) f();
    }
}

}  // namespace pm
