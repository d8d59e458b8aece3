#pragma once
// Button widgets: a plain button with its background, and variants that also find their "Icon", "Text" and
// "Arrow" parts.
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

#include <functional>
#include <string>

namespace pm {

class SimpleButton {
public:
    // Gives the node a Button when it has none; the background is the node's own sprite, if any.
    explicit SimpleButton(Node& node);
    virtual ~SimpleButton() = default;

    void AddHandler(std::function<void()> action);
    void RemoveHandler();
    // Lock stops the button reacting; neither changes its look beyond the disabled state.
    void Lock();
    void Unlock();

    Button& Self() const { return *M_Self; }
    Sprite* BackGround() const { return M_BackGround; }
    Node& Root() const { return _node; }

protected:
    // A part's component; throws std::runtime_error naming the button when the template lacks it.
    Sprite& ChildSprite(const char* name) const;
    Text& ChildText(const char* name) const;

    Node& _node;
    Button* M_Self;
    Sprite* M_BackGround;
};

class ImageButton : public SimpleButton {
public:
    explicit ImageButton(Node& node);
    // Icon colour, then background colour.
    void Show(Rgba color, Rgba color2);
    void SetAdIcon(bool) {}
    Sprite& MIcon() const { return *M_Icon; }

protected:
    Sprite* M_Icon;
};

class LabelButton : public SimpleButton {
public:
    explicit LabelButton(Node& node);
    void Show(const std::string& text, Rgba color, Rgba color2);
    Sprite& MIcon() const { return *M_Icon; }
    Text& MText() const { return *M_Text; }

protected:
    Sprite* M_Icon;
    Text* M_Text;
};

class SettingButton : public LabelButton {
public:
    explicit SettingButton(Node& node);
    Sprite& MArrow() const { return *M_Arrow; }

private:
    Sprite* M_Arrow;
};

class TextButton : public SimpleButton {
public:
    explicit TextButton(Node& node);
    // Label text and background colour.
    void Show(const std::string& text, Rgba color);
    Text& GetText() const { return *M_Text; }

private:
    Text* M_Text;
};

}  // namespace pm
