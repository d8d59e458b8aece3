/*
 * Starts fading the loading cover and lets other start-up code wait for the end of that fade.
 */
#include "game/ui/LoadUIController.h"

#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "engine/platform/SceneRoots.h"
#include "engine/tween/Tweener.h"

namespace pm {

Task<void> LoadUIController::PreLoad(bool) {
    // Set before the search, so that WhenGone leaves its loop even when no cover exists.
    _fadeStarted = true;
    Node* cover = _roots.ui.Find(kCoverName);
    if (!cover) {
        Log::Error("LoadUIController: no loading cover named {}", kCoverName);
        co_return;
    }
    loadingCanvasGroup = cover->GetCanvasGroup() ? cover->GetCanvasGroup() : &cover->AddCanvasGroup();
    // Input is let through from the first frame of the fade, not from its end.
    loadingCanvasGroup->blocksRaycasts = false;
    loadingCanvasGroup->interactable = false;
    _fade = _tweener.FadeGroup(*cover, 0.f, kFadeSeconds);
    co_return;
}

Task<void> LoadUIController::WhenGone() {
    // Start-up begins the fade only once the HUD has loaded.
    while (!_fadeStarted) co_await NextFrame();
    if (_fade.IsActive()) co_await _fade.AsTask();
}

}  // namespace pm
