#pragma once
// One point of a five-point progress card: locked, unlocked and pulsing while its reward waits, or gained.
#include "engine/scene/Node.h"
#include "engine/scene/Texture.h"
#include "engine/tween/Sequence.h"

#include <functional>
#include <string>

namespace pm {

class Tweener;

class SimpleLock {
public:
    // Finds "Unlock", "Lock", "Text" and "Icon" under the node; the two icon sprites come from the template.
    SimpleLock(Node& node, Tweener& tweener, SpriteFrame propIcon, SpriteFrame ppIcon);
    ~SimpleLock() { tween.Kill(); }
    SimpleLock(const SimpleLock&) = delete;
    SimpleLock& operator=(const SimpleLock&) = delete;

    void Show(const std::string& text);
    void AddHandler(std::function<void()> action);
    void RemoveHandler();
    void IconSet(bool isHasFx);
    // `state`: the point's reward was already taken. Not taken: enabled, and pulsing unless a pulse runs.
    void Unlock(bool state);
    void Lock();
    void Gain();

    Sprite& Icon() const { return *M_Icon; }
    bool Pulsing() const { return tween.IsActive(); }
    bool Enabled() const { return M_Self->interactable; }

    SpriteFrame PropIcon;
    SpriteFrame PPIcon;

private:
    void StopPulse();

    Tweener& _tweener;
    Node& _unlockNode;
    Node& _lockNode;
    Node& _iconNode;
    Sprite* M_Icon;
    Text* M_Text;
    Sprite* M_Lock;    // the image of the child "Unlock"
    Sprite* M_Unlock;  // the image of the child "Lock"
    Button* M_Self;
    Sequence tween;
};

}  // namespace pm
