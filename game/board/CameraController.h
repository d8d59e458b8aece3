#pragma once
// The game and UI cameras: board framing and the conversions between screen, canvas and world points.
#include "engine/platform/SceneRoots.h"
#include "game/board/IScreen.h"

#include <tuple>

namespace pm {

class CameraController final : public ICamera {
public:
    using Dependencies = std::tuple<SceneRoots>;

    // Measures the screen for AdapScreenHelper from the game camera's size.
    explicit CameraController(SceneRoots& roots);

    pm::UICamera& UiCamera() override { return _uiCamera; }
    GameCamera& MainCamera() override { return _mainCamera; }
    Vec3 GameScreenToWorldPoint(Vec3 pos) override;
    Vec3 UIScreenToWorldPoint(Vec3 pos) override;
    void Init(Bounds view) override;
    pm::UICamera& GetUICamera() override { return _uiCamera; }

private:
    GameCamera& _mainCamera;
    pm::UICamera& _uiCamera;
    int _screenWidth;
    int _screenHeight;
};

}  // namespace pm
