#pragma once
// A real window with an SDL renderer (accelerated with vsync where possible); mouse and touch drive the pointer.
#include "engine/platform/Backend.h"

#include <string>

struct SDL_Window;

namespace pm {

class SdlBackend final : public Backend {
public:
    SdlBackend(const std::string& title, int width, int height);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool Headless() const override { return false; }
    int Width() const override { return _width; }
    int Height() const override { return _height; }
    bool PumpEvents(Pointer& pointer, TextInput& text) override;
    void SetTextInputActive(bool active) override;
    SDL_Renderer* Renderer() override { return _renderer; }
    void Present() override;
    void SaveScreenshot(const std::filesystem::path& file) override;

private:
    Vec2 ToPixels(float windowX, float windowY) const;

    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    int _width;
    int _height;
};

}  // namespace pm
