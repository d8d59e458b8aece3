#pragma once
// Small helpers for panels: switching buttons and whole panels on and off, alphas, sprite-font texts,
// scrolling a list back to its top.
#include "engine/core/Task.h"
#include "engine/scene/Node.h"

#include <string_view>

namespace pm {

class CompEx final {
public:
    CompEx() = delete;

    // A button node: enabled it takes touches and is interactable with no grey; disabled it is grey,
    // takes no touches and is not interactable. Its own graphics get a grey-scale effect when they have none.
    static void SetEnable(Node& button, bool isEnable);
    // A panel node (the other SetEnable, named apart because both take a node): every graphic of the panel
    // and below it, shown or hidden, takes touches only when enabled, and the ones with a grey-scale effect
    // turn grey when disabled. Buttons keep their interactable flag; without touches they do not click.
    static void SetPanelEnable(Node& panel, bool enable);

    // Keep the colour and replace its alpha.
    static void SetAlpha(Sprite& sprite, float alpha);
    static void SetAlpha(FilledImage& image, float alpha);
    static void SetAlpha(Text& text, float alpha);

    // One inline sprite of the sprite font per character of riceInfo: `<sprite="font" name="c">`.
    static void SetRiceText(Text& text, std::string_view riceInfo, std::string_view riceFontName);

    // Two frames later (once rows filled this frame have settled), moves the content of the scroll view
    // back to the top, or near its first row; `factor` is not used. Does nothing if the view is gone by then.
    static Task<void> ScrollToTop(Node& scrollView, float factor);
};

}  // namespace pm
