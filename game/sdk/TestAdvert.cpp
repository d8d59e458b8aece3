/*
 * Puts a full-screen advert view under the UI root and removes it on destruction. The constructor
 * fills in the kind and wires the buttons; the owner then drives the countdown and finally reveals
 * the close button. Child nodes are looked up by path and skipped when absent, so a template
 * lacking one still works without that part.
 */
#include "game/sdk/TestAdvert.h"

#include <string>

namespace pm {

TestAdvert::TestAdvert(AssetLoader& assets, Node& uiRoot, MediationFormat format, std::function<void()> onClose,
                       std::function<void()> onClick) {
    Node& view = uiRoot.AddChild(assets.Instantiate(kTemplate));
    // Kept as a handle rather than a pointer; later uses check it before touching the view.
    _view = view.Handle();
    // Cover the whole canvas, whatever the screen's shape.
    view.SetSize(uiRoot.Size());
    if (Node* backdrop = view.Find("Backdrop")) backdrop->SetSize(uiRoot.Size());
    if (Node* kind = view.Find("Card/Kind"); kind && kind->GetText())
        kind->GetText()->SetString(format == MediationFormat::Rewarded ? "Rewarded video" : "Interstitial");
    if (Node* card = view.Find("Card"); card && card->GetButton()) card->GetButton()->AddListener(std::move(onClick));
    if (Node* close = view.Find("Close"); close && close->GetButton())
        close->GetButton()->AddListener(std::move(onClose));
}

TestAdvert::~TestAdvert() {
    if (Node* view = _view.Get()) view->Destroy();
}

void TestAdvert::SetCountdown(int seconds) {
    if (Node* countdown = _view ? _view->Find("Card/Countdown") : nullptr; countdown && countdown->GetText())
        countdown->GetText()->SetString(std::to_string(seconds));
}

void TestAdvert::ShowClose() {
    if (!_view) return;
    // Hidden rather than removed, so a later SetCountdown changes its text without showing it
    // again.
    if (Node* countdown = _view->Find("Card/Countdown")) countdown->SetActive(false);
    if (Node* close = _view->Find("Close")) close->SetActive(true);
}

}  // namespace pm
