/*
 * Switches nodes between usable and greyed-out states, sets alphas, builds sprite-tag text and
 * repositions scroll content. The helpers hold no state and act at once on the nodes passed in,
 * except the scroll helper, a coroutine that waits first. Panel switching recurses through the
 * subtree, while a button is handled on its own node only.
 */
#include "game/shell/CompEx.h"

#include "engine/core/FrameScheduler.h"
#include "engine/platform/UiInput.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace pm {
namespace {

void SwitchGraphic(Graphic* g, bool enable) {
    if (!g) return;
    // Unlike SetEnable, this never adds a grey effect, so a graphic without one keeps its look and
    // only its touch flag changes.
    if (g->hasGreyEffect) g->SetGrey(!enable);
    g->raycastTarget = enable;
}

void SwitchTree(Node& node, bool enable) {
    SwitchGraphic(node.GetSprite(), enable);
    SwitchGraphic(node.GetFilledImage(), enable);
    SwitchGraphic(node.GetText(), enable);
    for (const auto& child : node.Children()) SwitchTree(*child, enable);
}

// Bytes of the UTF-8 character starting with this byte.
size_t CharLength(unsigned char lead) {
    if (lead >= 0xf0) return 4;
    if (lead >= 0xe0) return 3;
    if (lead >= 0xc0) return 2;
    return 1;
}

}  // namespace

void CompEx::SetEnable(Node& button, bool isEnable) {
    auto apply = [isEnable](auto* g) {
        if (!g) return;
        g->hasGreyEffect = true;
        g->SetGrey(!isEnable);
        g->raycastTarget = isEnable;
    };
    apply(button.GetSprite());
    apply(button.GetFilledImage());
    apply(button.GetText());
    if (Button* b = button.GetButton()) b->interactable = isEnable;
    if (Toggle* t = button.GetToggle()) t->interactable = isEnable;
}

void CompEx::SetPanelEnable(Node& panel, bool enable) { SwitchTree(panel, enable); }

void CompEx::SetAlpha(Sprite& sprite, float alpha) { sprite.SetAlpha(alpha); }
void CompEx::SetAlpha(FilledImage& image, float alpha) { image.SetAlpha(alpha); }
void CompEx::SetAlpha(Text& text, float alpha) { text.SetAlpha(alpha); }

void CompEx::SetRiceText(Text& text, std::string_view riceInfo, std::string_view riceFontName) {
    std::string out;
    for (size_t i = 0; i < riceInfo.size();) {
        // The min keeps a character cut off at the end within the bytes left: a lone final 0xe4
        // asks for 3 and gets 1.
        size_t n = std::min(CharLength(static_cast<unsigned char>(riceInfo[i])), riceInfo.size() - i);
        out += "<sprite=\"";
        out += riceFontName;
        out += "\" name=\"";
        out += riceInfo.substr(i, n);
        out += "\">";
        i += n;
    }
    text.SetString(out);
}

Task<void> CompEx::ScrollToTop(Node& scrollView, float) {
    // Taken before the first wait, because the scrollView reference may dangle once frames have
    // passed.
    NodeHandle view = scrollView.Handle();
    co_await NextFrame();
    co_await NextFrame();
    Node* v = view.Get();
    if (!v) co_return;
    Node* first = v->Child(0);
    Node* content = UiInput::ScrollContent(*v);
    if (!first || !content) co_return;
    float b = std::abs(first->Position().y);
    float h = first->Size().y;
    // With a view 1000 high, content 3000 and a row of 100, an offset of 150 is under 200 and
    // becomes 0, while 2200 exceeds 2100 and is held at 2000.
    if (b < 2 * h) {
        b = 0;
    } else if (b > content->Size().y - v->Size().y + h) {
        b = content->Size().y - v->Size().y;
    } else {
        b -= v->Size().y * (1 - v->Pivot().y);
    }
    content->SetPosition({content->Position().x, b, content->Position().z});
}

}  // namespace pm
