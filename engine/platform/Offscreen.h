#pragma once
// A frame drawn by our software canvas without a display: headless frames, screenshots, tests.
#include "engine/platform/SoftwareCanvas.h"

#include <SDL_pixels.h>

#include <filesystem>

namespace pm {

class Offscreen {
public:
    // Throws std::invalid_argument for a size that is not positive.
    Offscreen(int width, int height) : _canvas(width, height) {}

    SoftwareCanvas& Canvas() { return _canvas; }
    const SoftwareCanvas& Canvas() const { return _canvas; }
    int Width() const { return _canvas.Width(); }
    int Height() const { return _canvas.Height(); }

    // Writes what has been drawn so far; throws std::runtime_error when the file cannot be written.
    void SavePng(const std::filesystem::path& file) const;
    // The pixel at (x, y) from the top left as straight RGBA; transparent black outside the surface.
    SDL_Color Pixel(int x, int y) const { return _canvas.Pixel(x, y); }

private:
    SoftwareCanvas _canvas;
};

// The canvas's frame as a PNG of straight RGBA; throws std::runtime_error when it cannot be written.
void SaveCanvasPng(const SoftwareCanvas& canvas, const std::filesystem::path& file);

}  // namespace pm
