#pragma once
// An on/off switch: shows its "On" or "Off" part and runs one action on a click, without changing itself.
#include "engine/scene/Node.h"

#include <functional>

namespace pm {

class SimpleToggle {
public:
    // Clicks reach it through a Button on its own node; `on` and `off` are the two parts the template sets.
    SimpleToggle(Node& node, Node& on, Node& off);
    SimpleToggle(const SimpleToggle&) = delete;
    SimpleToggle& operator=(const SimpleToggle&) = delete;

    void Toggle(bool isOn);
    // The one click action; a later one replaces it.
    void AddHandler(std::function<void()> action) { _onSoundClick = std::move(action); }
    void RemoveHandler() { _onSoundClick = nullptr; }
    void OnPointerClick();

    Node& On;
    Node& Off;

private:
    std::function<void()> _onSoundClick;
};

}  // namespace pm
