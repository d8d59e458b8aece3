#pragma once
// A world for the reward flights and board effects: built assets, virtual time, both scene roots and cameras.
#include "engine/assets/AssetLoader.h"
#include "engine/core/Random.h"
#include "engine/platform/SceneRoots.h"
#include "game/board/IScreen.h"
#include "game/reward/CanvasPoint.h"
#include "game/ui/IGameUI.h"
#include "tests/support/GameFakes.h"
#include "tests/support/VirtualTime.h"

namespace pm::test {

// The two cameras of a 1080 x 1920 screen, unframed.
class PlainCamera final : public ICamera {
public:
    explicit PlainCamera(SceneRoots& roots) : _roots(roots) {}
    pm::UICamera& UiCamera() override { return _roots.uiCamera; }
    GameCamera& MainCamera() override { return _roots.camera; }
    Vec3 GameScreenToWorldPoint(Vec3 pos) override { return _roots.camera.ScreenToWorldPoint(pos); }
    // A canvas point goes to the screen through the interface camera first, then to the world
    // through the board camera.
    Vec3 UIScreenToWorldPoint(Vec3 pos) override {
        return _roots.camera.ScreenToWorldPoint(_roots.uiCamera.CanvasToScreenPoint(pos));
    }
    void Init(Bounds) override {}
    pm::UICamera& GetUICamera() override { return _roots.uiCamera; }

private:
    SceneRoots& _roots;
};

class CountingAudio final : public NullAudio {
public:
    int flies = 0;
    void PlayPPFly() override { ++flies; }
};

// A HUD whose level bar sits at three fixed world points.
class LevelBarUI final : public IGameUI {
public:
    Vec3 pre{-3, 7, 0}, center{0, 7.5f, 0}, next{3, 7, 0};
    Task<void> PreLoad(bool) override { co_return; }
    void Lock() override {}
    void Unlock() override {}
    void ShowPreview(int) override {}
    void HidePreview() override {}
    void Reset() override {}
    Vec3 GetPreLevelBallPosition() override { return pre; }
    Vec3 GetLevelCenterPosition() override { return center; }
    Vec3 GetNextLevelBallPosition() override { return next; }
};

// The order of members matters: the roots are built from the nodes and cameras above them, and
// PlainCamera keeps a reference to the roots. The fixed seed makes scattered positions repeat from
// run to run.
struct EffectsWorld : VirtualTime {
    AssetLoader assets{PM_BINARY_DIR "/assets", nullptr};
    Random random{11};
    Node world{"World"};
    Node ui{"UI"};
    GameCamera camera{1080, 1920};
    UICamera uiCamera{1080, 1920};
    SceneRoots roots{world, ui, camera, uiCamera};
    PlainCamera cameras{roots};

    Vec2 Canvas(Vec3 worldPos) { return WorldToCanvasPoint(cameras, worldPos); }
};

// The tolerance applies to each axis by itself, so points 0.4 apart on both axes are near although
// they are 0.57 apart in a straight line.
inline bool Near(Vec2 a, Vec2 b, float tolerance = 0.5f) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

}  // namespace pm::test
