/*
 * Wraps a node's button and finds the image and text parts that each variant needs. Parts are
 * looked up during construction, and a required one that is absent throws there, so Show can use
 * them unchecked. The background alone is optional and is tested before it is coloured.
 */
#include "game/ui/SimpleButton.h"

#include <stdexcept>

namespace pm {

SimpleButton::SimpleButton(Node& node)
    : _node(node), M_Self(node.GetButton() ? node.GetButton() : &node.AddButton()), M_BackGround(node.GetSprite()) {}

// Handlers add up: adding a second one does not replace the first.
void SimpleButton::AddHandler(std::function<void()> action) { M_Self->AddListener(std::move(action)); }

// Clears every listener on the button, including those added through Self().
void SimpleButton::RemoveHandler() { M_Self->RemoveAllListeners(); }

void SimpleButton::Lock() { M_Self->interactable = false; }

void SimpleButton::Unlock() { M_Self->interactable = true; }

Sprite& SimpleButton::ChildSprite(const char* name) const {
    Node* child = _node.Find(name);
    // A child without the right component counts as absent, just like no child at all.
    if (!child || !child->GetSprite()) throw std::runtime_error("button " + _node.Name() + " has no image " + name);
    return *child->GetSprite();
}

Text& SimpleButton::ChildText(const char* name) const {
    Node* child = _node.Find(name);
    if (!child || !child->GetText()) throw std::runtime_error("button " + _node.Name() + " has no text " + name);
    return *child->GetText();
}

// The base is built first, so _node is already set when ChildSprite searches it.
ImageButton::ImageButton(Node& node) : SimpleButton(node), M_Icon(&ChildSprite("Icon")) {}

void ImageButton::Show(Rgba color, Rgba color2) {
    M_Icon->SetColor(color);
    if (M_BackGround) M_BackGround->SetColor(color2);
}

LabelButton::LabelButton(Node& node) : SimpleButton(node), M_Icon(&ChildSprite("Icon")), M_Text(&ChildText("Text")) {}

void LabelButton::Show(const std::string& text, Rgba color, Rgba color2) {
    M_Text->SetString(text);
    M_Icon->SetColor(color);
    if (M_BackGround) M_BackGround->SetColor(color2);
}

// The LabelButton base has already required "Icon" and "Text", so this variant needs three parts.
SettingButton::SettingButton(Node& node) : LabelButton(node), M_Arrow(&ChildSprite("Arrow")) {}

TextButton::TextButton(Node& node) : SimpleButton(node), M_Text(&ChildText("Text")) {}

void TextButton::Show(const std::string& text, Rgba color) {
    M_Text->SetString(text);
    if (M_BackGround) M_BackGround->SetColor(color);
}

}  // namespace pm
