/*
 * Holds RGBA32 pixels that come either from a surface handed over at construction or from a
 * decoder run on demand. Surface() decodes, converts and checks the size, then keeps the result
 * until ReleasePixels() or the destructor frees it. If decoding fails, a blank surface of the
 * promised size is kept instead, so callers get a surface or an exception, not null.
 */
#include "engine/scene/Texture.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <atomic>
#include <stdexcept>
#include <utility>

namespace pm {
namespace {

// Atomic, so textures made on different threads still get distinct ids.
std::atomic<uint64_t> g_nextTextureId{1};

// The surface in RGBA32, or null with `error` set; the given surface is consumed either way.
SDL_Surface* ToRgba32(SDL_Surface* surface, std::string& error) {
    if (surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!converted) error = SDL_GetError();
    return converted;
}

}  // namespace

Texture::Texture(std::string key, SDL_Surface* surface) : _key(std::move(key)), _id(g_nextTextureId++) {
    if (!surface) throw std::invalid_argument("Texture without pixels: " + _key);
    std::string error;
    _surface = ToRgba32(surface, error);
    if (!_surface) throw std::runtime_error("cannot convert texture " + _key + ": " + error);
    _width = _surface->w;
    _height = _surface->h;
}

Texture::Texture(std::string key, int width, int height, Decoder decode)
    : _key(std::move(key)), _width(width), _height(height), _id(g_nextTextureId++), _decode(std::move(decode)) {
    // Tests the member, because the parameter has already been moved from.
    if (width <= 0 || height <= 0 || !_decode) throw std::invalid_argument("Texture without pixels: " + _key);
}

Texture::~Texture() { SDL_FreeSurface(_surface); }

SDL_Surface* Texture::Surface() const {
    _used = true;
    if (_surface) return _surface;
    std::string error;
    SDL_Surface* decoded = _decode(error);
    if (decoded) decoded = ToRgba32(decoded, error);
    // Width() and Height() were promised before any decode, so 64x32 pixels for a 64x64 texture
    // are refused.
    if (decoded && (decoded->w != _width || decoded->h != _height)) {
        error = "decoded at " + std::to_string(decoded->w) + "x" + std::to_string(decoded->h) + " instead of " +
                std::to_string(_width) + "x" + std::to_string(_height);
        SDL_FreeSurface(decoded);
        decoded = nullptr;
    }
    if (!decoded) {
        // Drawn as nothing rather than stopping the frame; reported once per texture.
        if (_error.empty()) Log::Error("cannot load picture {}: {}", _key, error.empty() ? "no pixels" : error);
        // Stays set through ReleasePixels(), which keeps a second failure out of the log.
        _error = error.empty() ? "no pixels" : error;
        decoded = SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!decoded) throw std::runtime_error("cannot make texture " + _key + ": " + SDL_GetError());
    }
    _surface = decoded;
    return _surface;
}

bool Texture::ReleasePixels() {
    if (!_decode) return false;
    // Pointers returned earlier by Surface() dangle after this; the null makes the next call
    // decode again.
    SDL_FreeSurface(std::exchange(_surface, nullptr));
    return true;
}

}  // namespace pm
