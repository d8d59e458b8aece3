/*
 * Switches one progress point between its locked, waiting and gained looks. Unlock starts an
 * endless pulse when the reward is still to be taken, while Lock and Gain both end it through
 * StopPulse, which also disables the button. The button's enabled flag and the pulse sequence
 * therefore change together on those paths.
 */
#include "game/ui/SimpleLock.h"

#include "engine/tween/Tweener.h"

#include <stdexcept>

namespace pm {

namespace {
Node& Required(Node& node, const char* name) {
    Node* child = node.Find(name);
    if (!child) throw std::runtime_error("progress point " + node.Name() + " has no part " + name);
    return *child;
}
}  // namespace

SimpleLock::SimpleLock(Node& node, Tweener& tweener, SpriteFrame propIcon, SpriteFrame ppIcon)
    : PropIcon(std::move(propIcon)),
      PPIcon(std::move(ppIcon)),
      _tweener(tweener),
      _unlockNode(Required(node, "Unlock")),
      _lockNode(Required(node, "Lock")),
      _iconNode(Required(node, "Icon")),
      M_Icon(&_iconNode.AddSprite()),
      M_Text(&Required(node, "Text").AddText()),
      M_Lock(&_unlockNode.AddSprite()),
      M_Unlock(&_lockNode.AddSprite()),
      M_Self(node.GetButton() ? node.GetButton() : &node.AddButton()) {}

void SimpleLock::Show(const std::string& text) { M_Text->SetString(text); }

void SimpleLock::AddHandler(std::function<void()> action) { M_Self->AddListener(std::move(action)); }

void SimpleLock::RemoveHandler() { M_Self->RemoveAllListeners(); }

// True picks PPIcon, false PropIcon.
void SimpleLock::IconSet(bool isHasFx) { M_Icon->SetFrame(isHasFx ? PPIcon : PropIcon); }

void SimpleLock::Unlock(bool state) {
    M_Self->interactable = !state;
    // The activity check keeps a repeated call from stacking a second pulse on the same nodes.
    if (M_Self->interactable && !tween.IsActive()) {
        tween = _tweener.CreateSequence();
        // Both punches are inserted at time 0, so the two nodes pulse together.
        tween.Insert(0, _tweener.PunchScale(_unlockNode, {0.2f, 0.2f, 0.2f}, 1.0, 1, 1.f))
            .Insert(0, _tweener.PunchScale(_iconNode, {0.2f, 0.2f, 0.2f}, 1.0, 1, 1.f));
        // A count of -1 repeats the sequence until it is killed.
        tween.SetLoops(-1);
    }
    _lockNode.SetActive(false);
    _unlockNode.SetActive(true);
}

void SimpleLock::StopPulse() {
    tween.Kill();
    tween = Sequence();
    M_Self->interactable = false;
    // The pulse can be cut off mid-punch, so the scale is put back to 1.
    _unlockNode.SetScale({1, 1, 1});
}

void SimpleLock::Lock() {
    StopPulse();
    _lockNode.SetActive(true);
    _unlockNode.SetActive(false);
}

// Leaves the unlocked look as it is and only ends the waiting state.
void SimpleLock::Gain() { StopPulse(); }

}  // namespace pm
