#include "engine/platform/Offscreen.h"

#include "engine/platform/PngFile.h"

#include <SDL.h>

#include <stdexcept>
#include <string>

namespace pm {

Offscreen::Offscreen(int width, int height) {
    _surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!_surface) throw std::runtime_error(std::string("cannot create the offscreen surface: ") + SDL_GetError());
    _renderer = SDL_CreateSoftwareRenderer(_surface);
    if (!_renderer) {
        SDL_FreeSurface(_surface);
        throw std::runtime_error(std::string("cannot create the software renderer: ") + SDL_GetError());
    }
}

Offscreen::~Offscreen() {
    SDL_DestroyRenderer(_renderer);
    SDL_FreeSurface(_surface);
}

void Offscreen::SavePng(const std::filesystem::path& file) const {
    SDL_RenderFlush(_renderer);
    WritePng(_surface, file);
}

SDL_Color Offscreen::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _surface->w || y >= _surface->h) return {0, 0, 0, 0};
    SDL_RenderFlush(_renderer);
    const auto* p = static_cast<const Uint8*>(_surface->pixels) + y * _surface->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace pm
