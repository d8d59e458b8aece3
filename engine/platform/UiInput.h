#pragma once
// Clicks and scroll drags on the UI canvas: a press and a release on the same Button (or Toggle) clicks it;
// a drag that starts in a scroll view moves its content and cancels the click. A pressed control shrinks
// a little until the pointer lets it go, so a touch shows at once.
#include "engine/platform/Pointer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"

namespace pm {

class UiInput {
public:
    // Screen pixels a pointer moves before a press in a scroll view becomes a drag.
    static constexpr float kDragThreshold = 10.f;

    UiInput(Node& uiRoot, UICamera& camera) : _root(uiRoot), _camera(camera) {}

    // Reads this frame's pointer; runs the click listeners of the control released on.
    void Update(const PointerState& pointer);
    // The topmost active, interactable Button or Toggle under a screen point, or null. A control outside
    // the rect of the scroll view it scrolls in, or under a scroll view drawn above it, is not hit.
    Node* ControlAt(Vec2 screen) const;
    // Whether the last press landed on a control or a scroll view (the board may ignore such touches).
    bool PressOnControl() const { return static_cast<bool>(_pressed) || static_cast<bool>(_scroll); }

    // A scroll view's content; its position is the scroll position.
    static Node* ScrollContent(const Node& scrollView);
    // Where the content stands within its scroll range: x 0 shows its left edge and 1 its right edge,
    // y 1 its top edge and 0 its bottom edge. An axis with nothing to scroll reads 0 (x) or 1 (y).
    static Vec2 NormalizedPosition(const Node& scrollView);
    static void SetNormalizedPosition(Node& scrollView, Vec2 position);

private:
    struct Hit {
        Node* control = nullptr;
        Node* scrollView = nullptr;
    };
    Hit HitAt(Vec2 screen) const;
    void Drag(Vec2 screen);
    void PressDown(Node& control);
    // Gives the pressed control back its own scale and forgets it.
    void LetGo();

    Node& _root;
    UICamera& _camera;
    NodeHandle _pressed;
    Vec3 _pressedScale;  // the pressed control's own scale
    // The scroll view a press may drag, from the press until the release.
    NodeHandle _scroll;
    bool _dragging = false;
    Vec2 _dragFrom;     // screen point the drag is measured from
    Vec3 _contentFrom;  // the content's position then
};

}  // namespace pm
