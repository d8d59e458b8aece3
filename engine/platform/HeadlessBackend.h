#pragma once
// No window and no sound device: frames draw offscreen (only when captured); tests and bots drive the pointer.
#include "engine/platform/Backend.h"
#include "engine/platform/Offscreen.h"

namespace pm {

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend(int width, int height) : _frame(width, height) {}

    bool Headless() const override { return true; }
    int Width() const override { return _frame.Width(); }
    int Height() const override { return _frame.Height(); }
    // Input comes from callers of the Pointer and the TextInput directly; there is nothing to pump.
    Pumped PumpEvents(Pointer&, TextInput&) override { return {}; }
    // Virtual time never waits.
    void WaitForEvent(double) override {}
    void SetTextInputActive(bool) override {}
    void Rumble(int) override {}
    DrawTarget& Target() override { return _frame.Canvas(); }
    bool KeepsFrame() const override { return true; }
    bool TakeLostFrame() override { return false; }
    void Present(const SceneRenderer::Damage&) override {}
    void SaveScreenshot(const std::filesystem::path& file) override;
    const Offscreen& Frame() const { return _frame; }

private:
    Offscreen _frame;
};

}  // namespace pm
