#pragma once
// Pixels loaded once and shared by every sprite that shows them; backends upload them lazily.
#include "engine/core/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

struct SDL_Surface;

namespace pm {

class Texture {
public:
    // Makes the pixels of a texture read on first use: a surface of the promised size, or null with `error` set.
    using Decoder = std::function<SDL_Surface*(std::string& error)>;

    // Takes ownership of the surface (converted to RGBA32 when needed).
    Texture(std::string key, SDL_Surface* surface);
    // Pixels decoded on the first call of Surface(), and again after ReleasePixels.
    Texture(std::string key, int width, int height, Decoder decode);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& Key() const { return _key; }
    // Decodes the pixels when they are not in memory. A decode that fails leaves the texture transparent;
    // Error() then says why (and the log said it once).
    SDL_Surface* Surface() const;
    int Width() const { return _width; }
    int Height() const { return _height; }
    // Distinguishes textures in backend caches even when an address is reused.
    uint64_t Id() const { return _id; }

    // Whether the pixels are in memory now.
    bool Decoded() const { return _surface != nullptr; }
    // Frees pixels that can be decoded again; false for a texture made from a surface.
    bool ReleasePixels();
    // Whether Surface() was called since the last call of this.
    bool TakeUsed() const { return std::exchange(_used, false); }
    // Why the last decode failed; empty while none has.
    const std::string& Error() const { return _error; }

private:
    std::string _key;
    mutable SDL_Surface* _surface = nullptr;
    int _width;
    int _height;
    uint64_t _id;
    Decoder _decode;
    mutable bool _used = false;
    mutable std::string _error;
};

struct RectI {
    int x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const RectI&) const = default;
};

// A region of a texture, with its pivot (0..1, from the bottom left) and pixels per world unit.
struct SpriteFrame {
    std::shared_ptr<Texture> texture;
    RectI rect;
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.f;
    std::string name;

    explicit operator bool() const { return texture != nullptr; }
    bool operator==(const SpriteFrame&) const = default;
};

}  // namespace pm
