/*
 * Shows a tip at full opacity, holds it, fades background and text together, then deactivates the
 * panel's root. The one sequence member is the running animation, and Show replaces it.
 */
#include "game/ui/TipUI.h"

#include "engine/tween/Tweener.h"
#include "game/shell/CompEx.h"

namespace pm {

TipUI::TipUI(Node& root, ServiceRegistry& registry)
    : BaseUI(root, registry), Background(&Part("Background")), TipText(&Part("Background/Text").AddText()) {}

void TipUI::InternalInit() { Background = &Part("Background"); }

void TipUI::Show(const std::string& tipInfo) {
    // Without this the old sequence could still fade the new tip or hide it early.
    se.Kill();
    TipText->SetString(tipInfo);
    CompEx::SetAlpha(*TipText, 1.f);
    if (Sprite* image = Background->GetSprite()) CompEx::SetAlpha(*image, 1.f);
    Node& text = Part("Background/Text");
    se = _tweener.CreateSequence();
    se.AppendInterval(kShowSeconds)
        .Append(_tweener.FadeGraphic(*Background, 0.f, kFadeSeconds))
        .Join(_tweener.FadeGraphic(text, 0.f, kFadeSeconds))
        .AppendCallback([this] { Root().SetActive(false); });
}

}  // namespace pm
