#pragma once
// An RGBA surface with a software renderer drawing into it: frames without a display, screenshots, tests.
#include <SDL.h>

#include <filesystem>

namespace pm {

class Offscreen {
public:
    // Throws std::runtime_error when the surface or the renderer cannot be made.
    Offscreen(int width, int height);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    SDL_Renderer* Renderer() const { return _renderer; }
    SDL_Surface* Surface() const { return _surface; }
    int Width() const { return _surface->w; }
    int Height() const { return _surface->h; }

    // Writes what has been drawn so far; throws std::runtime_error when the file cannot be written.
    void SavePng(const std::filesystem::path& file) const;
    // The pixel at (x, y) from the top left; transparent black outside the surface.
    SDL_Color Pixel(int x, int y) const;

private:
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
};

}  // namespace pm
