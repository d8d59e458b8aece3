#pragma once
// Clicks on the UI canvas: a press and a release on the same Button (or Toggle) clicks it.
#include "engine/platform/Pointer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"

namespace pm {

class UiInput {
public:
    UiInput(Node& uiRoot, UICamera& camera) : _root(uiRoot), _camera(camera) {}

    // Reads this frame's pointer; runs the click listeners of the control released on.
    void Update(const PointerState& pointer);
    // The topmost active, interactable Button or Toggle under a screen point, or null.
    Node* ControlAt(Vec2 screen) const;
    // Whether the last press landed on a control (the board may ignore such touches).
    bool PressOnControl() const { return static_cast<bool>(_pressed); }

private:
    Node& _root;
    UICamera& _camera;
    NodeHandle _pressed;
};

}  // namespace pm
