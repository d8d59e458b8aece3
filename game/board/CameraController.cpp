/*
 * Frames the board with the game camera and converts points into its world. The constructor
 * measures the screen, so the shape is known by the time Init picks a framing from it.
 */
#include "game/board/CameraController.h"

#include "game/board/AdapScreenHelper.h"

namespace pm {

CameraController::CameraController(SceneRoots& roots)
    : _mainCamera(roots.camera),
      _uiCamera(roots.uiCamera),
      _screenWidth(roots.camera.ScreenWidth()),
      _screenHeight(roots.camera.ScreenHeight()) {
    AdapScreenHelper::Measure(_screenWidth, _screenHeight);
}

Vec3 CameraController::GameScreenToWorldPoint(Vec3 pos) { return _mainCamera.ScreenToWorldPoint(pos); }

Vec3 CameraController::UIScreenToWorldPoint(Vec3 pos) {
    // Two steps through screen pixels, since the canvas belongs to the UI camera and the world to
    // the game camera.
    return _mainCamera.ScreenToWorldPoint(_uiCamera.CanvasToScreenPoint(pos));
}

void CameraController::Init(Bounds view) {
    const Vec3 c = view.center;
    const Vec3 s = view.size;
    _mainCamera.position = c + Vec3{0, 0.4f, 0};
    switch (AdapScreenHelper::ScreenType()) {
        case ScreenType::ERefrence:
            _mainCamera.position = c + Vec3{0, 0.7f, 0};
            _mainCamera.orthographicSize = 9.6f;
            break;
        case ScreenType::EMoreHeight:
            _mainCamera.position = c + Vec3{0, 1.1f, 0};
            // Orthographic size is half the visible height, so dividing by the aspect fits the
            // width: s.x = 9 at aspect 0.45 gives 11 / 0.45 / 2 = 12.2.
            _mainCamera.orthographicSize = (s.x + 2.f) / _mainCamera.Aspect() * 0.5f;
            break;
        case ScreenType::EMoreWidth:
            _mainCamera.position = c + Vec3{0, 0.7f, 0};
            _mainCamera.orthographicSize = s.y * 8.f / 9.f;
            break;
    }
    // Tightens every framing alike; the reference shape ends at 8.6.
    _mainCamera.orthographicSize -= 1.f;
    _mainCamera.position.z = c.z;
}

}  // namespace pm
