#pragma once
// The two roots of the drawn scene and the cameras that show them.
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"

namespace pm {

struct SceneRoots {
    Node& world;         // world units, y up, seen through `camera`
    Node& ui;            // reference pixels of the canvas, seen through `uiCamera`
    GameCamera& camera;
    UICamera& uiCamera;
};

}  // namespace pm
