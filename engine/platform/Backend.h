#pragma once
// Where frames are shown and input comes from: a real SDL window, or an offscreen headless target.
#include "engine/platform/DrawTarget.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/SceneRenderer.h"
#include "engine/platform/TextInput.h"

#include <filesystem>

namespace pm {

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool Headless() const = 0;
    // Drawable size in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    struct Pumped {
        bool keepRunning = true;  // false once the user has asked to quit
        bool anyEvent = false;    // input or a window event arrived
    };
    // Feeds pending input into the pointer and the text input.
    virtual Pumped PumpEvents(Pointer& pointer, TextInput& text) = 0;
    // Sleeps until an event arrives or `seconds` pass.
    virtual void WaitForEvent(double seconds) = 0;
    // Switches the keyboard's text events (and an on-screen keyboard where there is one) on while a field
    // has focus.
    virtual void SetTextInputActive(bool active) = 0;
    // What frames are drawn into.
    virtual DrawTarget& Target() = 0;
    // Whether what was drawn survives Present, so that the next frame need only draw what changed.
    virtual bool KeepsFrame() const = 0;
    // True once after the shown pixels were lost (an exposed window): the next frame is drawn whole.
    virtual bool TakeLostFrame() = 0;
    // A short vibration, where there is a motor to run it.
    virtual void Rumble(int milliseconds) = 0;
    // Called before anything is drawn into Target(): waits, where showing a frame goes on after Present
    // returns, until the target's pixels may change.
    virtual void PrepareTarget() {}
    // Shows what this frame drew (headless: keeps it for a screenshot).
    virtual void Present(const SceneRenderer::Damage& damage) = 0;
    // Writes the last drawn frame as a PNG; throws std::runtime_error with the reason on failure.
    virtual void SaveScreenshot(const std::filesystem::path& file) = 0;
};

}  // namespace pm
