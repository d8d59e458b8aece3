#pragma once
// No window and no sound device: frames draw offscreen (only when captured); tests and bots drive the pointer.
#include "engine/platform/Backend.h"
#include "engine/platform/Offscreen.h"

namespace pm {

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend(int width, int height) : _target(width, height) {}

    bool Headless() const override { return true; }
    int Width() const override { return _target.Width(); }
    int Height() const override { return _target.Height(); }
    // Input comes from callers of the Pointer and the TextInput directly; there is nothing to pump.
    bool PumpEvents(Pointer&, TextInput&) override { return true; }
    void SetTextInputActive(bool) override {}
    SDL_Renderer* Renderer() override { return _target.Renderer(); }
    void Present() override {}
    void SaveScreenshot(const std::filesystem::path& file) override;
    const Offscreen& Target() const { return _target; }

private:
    Offscreen _target;
};

}  // namespace pm
