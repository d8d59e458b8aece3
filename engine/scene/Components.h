#pragma once
// What a node can show or do: sprite, text, filled image, button, toggle, opacity group.
#include "engine/core/Math.h"
#include "engine/scene/Texture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pm {

class Node;

struct Sprite {
    SpriteFrame frame;
    Rgba color = Rgba::White();
    bool flipX = false;
    bool flipY = false;
    // Draw at this size (node units); zero means the frame's native size.
    Vec2 size{0, 0};
};

enum class TextAlign { Left, Center, Right };

// UTF-8 text in DejaVu Sans; `<color=#RRGGBB>…</color>` spans recolour parts of it.
struct Text {
    std::string text;
    float fontSize = 40.f;
    Rgba color = Rgba::White();
    TextAlign align = TextAlign::Center;
    bool bold = false;
    // Outline drawn under the glyphs, in pixels of the font; 0 for none.
    int outline = 0;
    Rgba outlineColor{0, 0, 0, 1};
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

// An image shown in part: the first `fillAmount` of it along its fill method.
struct FilledImage {
    SpriteFrame frame;
    Rgba color = Rgba::White();
    Vec2 size{0, 0};
    FillMethod method = FillMethod::Horizontal;
    float fillAmount = 1.f;
    // Radial fills start at the top and run clockwise unless this is false.
    bool clockwise = true;
};

// Multiplies the opacity of its node and everything under it; can switch input off for the subtree.
struct CanvasGroup {
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

struct Button {
    bool interactable = true;
    // Hit area in node units, centred on the node; zero means the node's size.
    Vec2 hitSize{0, 0};
    std::vector<std::function<void()>> onClick;
    void AddListener(std::function<void()> f) { onClick.push_back(std::move(f)); }
    void RemoveAllListeners() { onClick.clear(); }
};

// A two-state switch: shows its "On" or "Off" child and runs one action when clicked.
struct Toggle {
    bool isOn = false;
    bool interactable = true;
    std::function<void(bool isOn)> onValueChanged;
};

}  // namespace pm
