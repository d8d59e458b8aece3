#pragma once
// Fades out the loading cover that the start screen shows while the game loads.
#include "engine/scene/Node.h"
#include "engine/tween/Tween.h"
#include "game/ui/IUI.h"

#include <tuple>

namespace pm {

class Tweener;
struct SceneRoots;

class LoadUIController final : public ILoadUI {
public:
    static constexpr const char* kCoverName = "Loading";
    static constexpr double kFadeSeconds = 1.0;

    using Dependencies = std::tuple<SceneRoots, Tweener>;
    LoadUIController(SceneRoots& roots, Tweener& tweener) : _roots(roots), _tweener(tweener) {}

    // Starts the fade and completes at once; the cover stays in place, transparent and blind to input.
    Task<void> PreLoad(bool visible) override;
    Task<void> WhenGone() override;

    CanvasGroup* loadingCanvasGroup = nullptr;

private:
    SceneRoots& _roots;
    Tweener& _tweener;
    Tween _fade;
    bool _fadeStarted = false;
};

}  // namespace pm
