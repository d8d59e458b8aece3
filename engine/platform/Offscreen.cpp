/*
 * Saves a software canvas as a PNG: its premultiplied pixels are converted row by row into a
 * temporary RGBA32 surface, which WritePng then encodes.
 */
#include "engine/platform/Offscreen.h"

#include "engine/platform/CanvasKernels.h"
#include "engine/platform/PngFile.h"

#include <SDL.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace pm {

void Offscreen::SavePng(const std::filesystem::path& file) const { SaveCanvasPng(_canvas, file); }

void SaveCanvasPng(const SoftwareCanvas& canvas, const std::filesystem::path& file) {
    // Owned here so that the surface is freed even when WritePng throws.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgba(
        SDL_CreateRGBSurfaceWithFormat(0, canvas.Width(), canvas.Height(), 32, SDL_PIXELFORMAT_RGBA32),
        &SDL_FreeSurface);
    if (!rgba) throw std::runtime_error("cannot write " + file.string() + ": " + SDL_GetError());
    for (int y = 0; y < canvas.Height(); ++y) {
        // Rows are stepped by pitch, which may exceed 4 * width.
        auto* to = static_cast<uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
        const uint32_t* from = canvas.Row(y);
        for (int x = 0; x < canvas.Width(); ++x) canvas::Unpremultiply(from[x], to + 4 * x);
    }
    WritePng(rgba.get(), file);
}

}  // namespace pm
