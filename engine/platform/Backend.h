#pragma once
// Where frames are shown and input comes from: a real SDL window, or an offscreen headless target.
#include "engine/platform/Pointer.h"
#include "engine/platform/TextInput.h"

#include <filesystem>

struct SDL_Renderer;

namespace pm {

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool Headless() const = 0;
    // Drawable size in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Feeds pending input into the pointer and the text input; false once the user has asked to quit.
    virtual bool PumpEvents(Pointer& pointer, TextInput& text) = 0;
    // Switches the keyboard's text events (and an on-screen keyboard where there is one) on while a field
    // has focus.
    virtual void SetTextInputActive(bool active) = 0;
    virtual SDL_Renderer* Renderer() = 0;
    // Shows what was drawn this frame (headless: keeps it for a screenshot).
    virtual void Present() = 0;
    // Writes the last drawn frame as a PNG; throws std::runtime_error with the reason on failure.
    virtual void SaveScreenshot(const std::filesystem::path& file) = 0;
};

}  // namespace pm
