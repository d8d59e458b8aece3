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

namespace detail {
// Stamps a node whose own drawing changed (see Node::DrawnAt).
void Redrawn(const Node& node);
}  // namespace detail

// What every drawn component has: a colour, a grey look, and the node it draws for, whose drawing its setters
// stamp. Bound to that node, so it is never copied.
class Graphic {
public:
    Graphic(const Graphic&) = delete;
    Graphic& operator=(const Graphic&) = delete;

    const Rgba& Color() const { return _color; }
    void SetColor(const Rgba& c) { Set(_color, c); }
    // The colour's opacity alone, as fades set it.
    void SetAlpha(float alpha) { SetColor({_color.r, _color.g, _color.b, alpha}); }
    // Drawn desaturated. `hasGreyEffect` marks a graphic whose grey follows its panel being switched on and off.
    bool Grey() const { return _grey; }
    void SetGrey(bool grey) { Set(_grey, grey); }
    bool hasGreyEffect = false;
    // Whether a pointer on this graphic reaches the control it belongs to.
    bool raycastTarget = true;

protected:
    explicit Graphic(const Node& owner) : _owner(owner) {}
    ~Graphic() = default;
    template <class T>
    void Set(T& field, const T& value) {
        if (field == value) return;
        field = value;
        detail::Redrawn(_owner);
    }

private:
    const Node& _owner;
    Rgba _color = Rgba::White();
    bool _grey = false;
};

class Sprite : public Graphic {
public:
    explicit Sprite(const Node& owner) : Graphic(owner) {}
    const SpriteFrame& Frame() const { return _frame; }
    void SetFrame(const SpriteFrame& f) { Set(_frame, f); }
    bool FlipX() const { return _flipX; }
    void SetFlipX(bool f) { Set(_flipX, f); }
    bool FlipY() const { return _flipY; }
    void SetFlipY(bool f) { Set(_flipY, f); }
    // Draw at this size (node units); zero means the frame's native size.
    const Vec2& Size() const { return _size; }
    void SetSize(const Vec2& s) { Set(_size, s); }
    // Corners keep their size when the sprite is stretched: a source pixel is one canvas unit in the UI
    // and 1 / pixelsPerUnit world units in the world; a size too small for both borders shrinks them alike.
    const SliceBorder& Border() const { return _border; }
    void SetBorder(const SliceBorder& b) { Set(_border, b); }

private:
    SpriteFrame _frame;
    bool _flipX = false;
    bool _flipY = false;
    Vec2 _size{0, 0};
    SliceBorder _border;
};

enum class TextAlign { Left, Center, Right };

// UTF-8 text in DejaVu Sans; `<color=#RRGGBB>…</color>` spans recolour parts of it and
// `<sprite="Font" name="c">` draws the sprite "c" of the sprite font atlas "Fonts/Font" at line height.
class Text : public Graphic {
public:
    explicit Text(const Node& owner) : Graphic(owner) {}
    const std::string& String() const { return _string; }
    void SetString(const std::string& s) { Set(_string, s); }
    float FontSize() const { return _fontSize; }
    void SetFontSize(float size) { Set(_fontSize, size); }
    TextAlign Align() const { return _align; }
    void SetAlign(TextAlign a) { Set(_align, a); }
    bool Bold() const { return _bold; }
    void SetBold(bool b) { Set(_bold, b); }
    // Outline drawn under the glyphs, in pixels of the font; 0 for none.
    int Outline() const { return _outline; }
    void SetOutline(int pixels) { Set(_outline, pixels); }
    const Rgba& OutlineColor() const { return _outlineColor; }
    void SetOutlineColor(const Rgba& c) { Set(_outlineColor, c); }

private:
    std::string _string;
    float _fontSize = 40.f;
    TextAlign _align = TextAlign::Center;
    bool _bold = false;
    int _outline = 0;
    Rgba _outlineColor{0, 0, 0, 1};
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

// An image shown in part: the first `FillAmount` of it along its fill method.
class FilledImage : public Graphic {
public:
    explicit FilledImage(const Node& owner) : Graphic(owner) {}
    const SpriteFrame& Frame() const { return _frame; }
    void SetFrame(const SpriteFrame& f) { Set(_frame, f); }
    const Vec2& Size() const { return _size; }
    void SetSize(const Vec2& s) { Set(_size, s); }
    FillMethod Method() const { return _method; }
    void SetMethod(FillMethod m) { Set(_method, m); }
    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount) { Set(_fillAmount, amount); }
    // Radial fills start at the top and run clockwise unless this is false.
    bool Clockwise() const { return _clockwise; }
    void SetClockwise(bool c) { Set(_clockwise, c); }

private:
    SpriteFrame _frame;
    Vec2 _size{0, 0};
    FillMethod _method = FillMethod::Horizontal;
    float _fillAmount = 1.f;
    bool _clockwise = true;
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
