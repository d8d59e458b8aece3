#pragma once
// What a node can show or do: sprite, text, filled image, button, toggle, opacity group, scroll view.
#include "engine/core/Math.h"
#include "engine/scene/Texture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pm {

class Node;

// Nine-slice borders of a frame in source pixels. Zero everywhere stretches the frame whole.
struct SliceBorder {
    int left = 0, bottom = 0, right = 0, top = 0;
    bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
    constexpr bool operator==(const SliceBorder&) const = default;
};

struct Sprite {
    SpriteFrame frame;
    Rgba color = Rgba::White();
    bool flipX = false;
    bool flipY = false;
    // Draw at this size (node units); zero means the frame's native size.
    Vec2 size{0, 0};
    // Corners keep their size when the sprite is stretched: a source pixel is one canvas unit in the UI
    // and 1 / pixelsPerUnit world units in the world; a size too small for both borders shrinks them alike.
    SliceBorder border;
    // Drawn desaturated. `hasGreyEffect` marks a graphic whose grey follows its panel being switched on and off.
    bool grey = false;
    bool hasGreyEffect = false;
    // Whether a pointer on this graphic reaches the control it belongs to.
    bool raycastTarget = true;
    bool operator==(const Sprite&) const = default;
};

enum class TextAlign { Left, Center, Right };

// UTF-8 text in DejaVu Sans; `<color=#RRGGBB>…</color>` spans recolour parts of it and
// `<sprite="Font" name="c">` draws the sprite "c" of the sprite font atlas "Fonts/Font" at line height.
struct Text {
    std::string text;
    float fontSize = 40.f;
    Rgba color = Rgba::White();
    TextAlign align = TextAlign::Center;
    bool bold = false;
    // Outline drawn under the glyphs, in pixels of the font; 0 for none.
    int outline = 0;
    Rgba outlineColor{0, 0, 0, 1};
    bool grey = false;
    bool hasGreyEffect = false;
    bool raycastTarget = true;
    bool operator==(const Text&) const = default;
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
    bool grey = false;
    bool hasGreyEffect = false;
    bool raycastTarget = true;
    bool operator==(const FilledImage&) const = default;
};

// Multiplies the opacity of its node and everything under it; can switch input off for the subtree.
class CanvasGroup {
public:
    explicit CanvasGroup(Node& owner) : _owner(owner) {}
    float Alpha() const { return _alpha; }
    // Stamped on the node like a change of its transform: it changes how the whole subtree draws.
    void SetAlpha(float alpha);
    bool interactable = true;
    bool blocksRaycasts = true;

private:
    Node& _owner;
    float _alpha = 1.f;
};

struct Button {
    bool interactable = true;
    // The control shrinks to this share of its scale while the pointer holds it down.
    float pressScale = 0.92f;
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
    float pressScale = 0.92f;
    std::function<void(bool isOn)> onValueChanged;
};

// Makes its UI node a window onto its child "Content": the content subtree is drawn and hit only inside the
// node's rect, and a pointer drag that starts in the rect moves the content along the enabled axes, kept
// within the content's size. The content's own position is the scroll position, so world positions and hit
// tests of rows always match what is drawn.
struct ScrollView {
    bool vertical = true;
    bool horizontal = false;
};

}  // namespace pm
