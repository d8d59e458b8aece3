/*
 * Loads the tutorial panel and shows or hides it on UI change events from the bus. Events can
 * arrive from construction onwards, so one that precedes the panel is stored and applied by
 * PreLoad. A separate detached task keeps the panel transparent until the loading cover has gone.
 */
#include "game/ui/NoviceUIController.h"

#include "engine/tween/Tweener.h"
#include "game/shell/Events.h"

namespace pm {

NoviceUIController::NoviceUIController(AssetLoader& vfs, ICamera&, IGlobal&, ILoadUI& loading, Tweener& tweener,
                                       ServiceRegistry& registry)
    : UIController<UIGuide>(vfs, registry), _bus(registry.Get<EventBus>()), _loading(loading), _tweener(tweener) {
    _bus.Register(U2UChangeUI::kEventName, EventBus::kDefaultGroup, this, &NoviceUIController::OnChangeUI);
}

// The qualified name fixes which Dispose runs during destruction; a null Vfs turns the call into a
// no-op.
NoviceUIController::~NoviceUIController() { NoviceUIController::Dispose(); }

void NoviceUIController::Dispose() {
    if (!Vfs) return;
    _lifetime.End();
    _bus.Remove(U2UChangeUI::kEventName, EventBus::kDefaultGroup, this, &NoviceUIController::OnChangeUI);
    UIController<UIGuide>::Dispose();
}

Task<void> NoviceUIController::PreLoad(bool visible) {
    // Ties the coroutine to the lifetime that Dispose ends.
    co_await BindLifetime(_lifetime);
    co_await LoadPanel(visible);
    if (_pending) UI->Root().SetActive(*std::exchange(_pending, std::nullopt));
    // Detached, so that PreLoad completes without waiting for the cover.
    RevealAfterCover().Detach();
}

// The cover fades out over everything; the tutorial is not mixed into that fade but comes after it.
Task<void> NoviceUIController::RevealAfterCover() {
    co_await BindLifetime(_lifetime);
    Node& root = UI->Root();
    CanvasGroup& group = root.GetCanvasGroup() ? *root.GetCanvasGroup() : root.AddCanvasGroup();
    group.SetAlpha(0.f);
    co_await _loading.WhenGone();
    _tweener.FadeGroup(root, 1.f, kRevealSeconds);
}

void NoviceUIController::OnChangeUI(const std::any& payload) {
    const auto* e = std::any_cast<U2UChangeUI>(&payload);
    if (!e || e->Name != "UIGuide") return;
    if (!UI) {
        // A later early request overwrites this one, so the last one wins.
        _pending = e->Open;
        return;
    }
    UI->Root().SetActive(e->Open);
}

}  // namespace pm
