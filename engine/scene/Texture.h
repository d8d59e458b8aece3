#pragma once
// Pixels loaded once and shared by every sprite that shows them; backends upload them lazily.
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Surface;

namespace pm {

class Texture {
public:
    // Takes ownership of the surface (converted to RGBA32 when needed).
    Texture(std::string key, SDL_Surface* surface);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& Key() const { return _key; }
    SDL_Surface* Surface() const { return _surface; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    // Distinguishes textures in backend caches even when an address is reused.
    uint64_t Id() const { return _id; }

private:
    std::string _key;
    SDL_Surface* _surface;
    int _width;
    int _height;
    uint64_t _id;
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
};

}  // namespace pm
