#pragma once
// A real window; mouse and touch drive the pointer. It draws either with SDL's accelerated renderer (vsync)
// or with our software canvas, as RendererChoice decides. On X11 the canvas draws into a frame shared with the
// server (X11Frame); elsewhere straight into the window surface when that has its byte order and size, or
// else into a frame of its own whose changed rectangles are converted into the surface.
#include "engine/platform/Backend.h"
#include "engine/platform/ControllerRumble.h"
#include "engine/platform/SdlDrawTarget.h"
#include "engine/platform/SoftwareCanvas.h"
#include "engine/platform/RendererChoice.h"
#include "engine/platform/X11Frame.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace pm {

class SdlBackend final : public Backend {
public:
    // Throws std::runtime_error when no window or renderer can be made.
    SdlBackend(const std::string& title, int width, int height, RendererMode mode);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool Headless() const override { return false; }
    int Width() const override { return _width; }
    int Height() const override { return _height; }
    Pumped PumpEvents(Pointer& pointer, TextInput& text) override;
    void WaitForEvent(double seconds) override;
    DrawTarget& Target() override;
    bool KeepsFrame() const override { return _canvas != nullptr; }
    bool TakeLostFrame() override;
    void PrepareTarget() override;
    void Present(const SceneRenderer::Damage& damage) override;
    void SetTextInputActive(bool active) override;
    void Rumble(int milliseconds) override { _rumble.Run(milliseconds); }
    void SaveScreenshot(const std::filesystem::path& file) override;
    // Whether it draws with the GPU renderer, and why.
    const RendererChoice& Choice() const { return _choice; }
    // Whether frames go to the X server through memory shared with it, without waiting for it.
    bool SharesFrameWithServer() const { return _frame != nullptr; }
    SDL_Window* Window() const { return _window; }

private:
    Vec2 ToPixels(float windowX, float windowY) const;
    // Makes the accelerated renderer; false (with the reason in the choice) when it is not to be used.
    bool TryGpu(RendererMode mode);

    // Asks SDL for the window surface and points the canvas at it, or at a frame of its own when it cannot
    // draw there; the shown frame is lost either way.
    void BindSurface();
    // Converts the rectangles of the canvas's own frame into the window surface.
    void CopyToWindow(const std::vector<SDL_Rect>& rects);

    SDL_Window* _window = nullptr;

    SDL_Renderer* _renderer = nullptr;        // accelerated, or none
    std::unique_ptr<SdlDrawTarget> _gpu;      // drawing through it, or none
    std::unique_ptr<SoftwareCanvas> _canvas;  // the software frame, or none
    std::unique_ptr<X11Frame> _frame;         // the canvas's pixels shared with the X server, or none
    SDL_Surface* _surface = nullptr;          // the window surface the canvas was bound to
    bool _surfaceStale = false;               // SDL makes a new surface when next asked (a resize)
    RendererChoice _choice;
    ControllerRumble _rumble;
    bool _lostFrame = false;
    int _width;
    int _height;
};

}  // namespace pm
