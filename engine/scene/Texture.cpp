#include "engine/scene/Texture.h"

#include <SDL.h>

#include <atomic>
#include <stdexcept>

namespace pm {
namespace {
std::atomic<uint64_t> g_nextTextureId{1};
}

Texture::Texture(std::string key, SDL_Surface* surface) : _key(std::move(key)), _id(g_nextTextureId++) {
    if (!surface) throw std::invalid_argument("Texture without pixels: " + _key);
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (!converted) throw std::runtime_error("cannot convert texture " + _key + ": " + SDL_GetError());
        surface = converted;
    }
    _surface = surface;
    _width = surface->w;
    _height = surface->h;
}

Texture::~Texture() { SDL_FreeSurface(_surface); }

}  // namespace pm
