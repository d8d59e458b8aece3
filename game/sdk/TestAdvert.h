#pragma once
// The simulated full-screen advert over the game: a dark backdrop, "Test advert", a countdown over the
// video, then a close button. Built from the template "UI/TestAdvert" on the UI canvas.
#include "engine/assets/AssetLoader.h"
#include "engine/scene/Node.h"
#include "game/sdk/MediationListeners.h"

#include <functional>

namespace pm {

class TestAdvert {
public:
    static constexpr const char* kTemplate = "UI/TestAdvert";

    // `onClose` runs from the close button, `onClick` from a press on the advert itself.
    TestAdvert(AssetLoader& assets, Node& uiRoot, MediationFormat format, std::function<void()> onClose,
               std::function<void()> onClick);
    // Takes the advert off the screen.
    ~TestAdvert();
    TestAdvert(const TestAdvert&) = delete;
    TestAdvert& operator=(const TestAdvert&) = delete;

    void SetCountdown(int seconds);
    // The video is over: the countdown gives way to the close button.
    void ShowClose();
    Node* View() const { return _view.Get(); }

private:
    NodeHandle _view;
};

}  // namespace pm
