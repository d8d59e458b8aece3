/*
 * Shows one of two parts and forwards clicks to a replaceable action; the caller must call Toggle
 * to change what is shown.
 */
#include "game/ui/SimpleToggle.h"

namespace pm {

SimpleToggle::SimpleToggle(Node& node, Node& on, Node& off) : On(on), Off(off) {
    Button& button = node.GetButton() ? *node.GetButton() : node.AddButton();
    button.AddListener([this] { OnPointerClick(); });
}

void SimpleToggle::Toggle(bool isOn) {
    On.SetActive(isOn);
    Off.SetActive(!isOn);
}

void SimpleToggle::OnPointerClick() {
    if (_onSoundClick) _onSoundClick();
}

}  // namespace pm
