/*
 * Passes drawing calls on to an SDL_Renderer, with each uploaded picture held as a texture.
 * Between calls the renderer's own blend mode stays at blending, which Fill and untextured
 * Geometry rely on. Tint, opacity and blending of pictures are state of the texture, so Prepared
 * sets them anew before each textured draw.
 */
#include "engine/platform/SdlDrawTarget.h"

#include <SDL.h>

namespace pm {
namespace {

// Owns its texture. SDL destroys a renderer's textures along with it, so images must be released
// before the renderer.
class SdlImage final : public TargetImage {
public:
    SdlImage(SDL_Texture* texture, int w, int h, bool opaque) : TargetImage(w, h, opaque), texture(texture) {}
    ~SdlImage() override { SDL_DestroyTexture(texture); }
    SDL_Texture* texture;
};

// True only if each pixel has full alpha. With the mask 0xFF000000, one pixel 0xFE102030 is enough
// for false. Surfaces without 32-bit pixels or an alpha channel give false unread.
bool Opaque(SDL_Surface* s) {
    if (s->format->BytesPerPixel != 4 || s->format->Amask == 0) return false;
    uint32_t mask = s->format->Amask;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & mask) != mask) return false;
    }
    return true;
}

}  // namespace

SdlDrawTarget::SdlDrawTarget(SDL_Renderer* renderer) : _renderer(renderer) {
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

// Asked of SDL on each call, in pixels rather than window units.
int SdlDrawTarget::Width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    return w;
}

int SdlDrawTarget::Height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    return h;
}

// Returns null when SDL cannot make the texture. Opacity is worked out here, while the pixels are
// still in main memory.
std::unique_ptr<TargetImage> SdlDrawTarget::Upload(SDL_Surface* surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(_renderer, surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return std::make_unique<SdlImage>(texture, surface->w, surface->h, Opaque(surface));
}

void SdlDrawTarget::SetClip(const SDL_Rect* clip) { SDL_RenderSetClipRect(_renderer, clip); }

void SdlDrawTarget::Fill(const SDL_Rect& rect, SDL_Color color, bool blend) {
    // Without blending the colour replaces what is there, alpha included; the usual mode is put
    // back afterwards.
    if (!blend) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRect(_renderer, &rect);
    if (!blend) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

// Changes the texture even though the image is const, so no draw may count on settings left by an
// earlier one.
SDL_Texture* SdlDrawTarget::Prepared(const TargetImage& image, SDL_Color mod, bool blend) {
    SDL_Texture* texture = static_cast<const SdlImage&>(image).texture;
    SDL_SetTextureColorMod(texture, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(texture, mod.a);
    SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    return texture;
}

void SdlDrawTarget::Copy(const TargetImage& image, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color mod,
                         bool blend) {
    SDL_RenderCopy(_renderer, Prepared(image, mod, blend), &src, &dst);
}

// `center` counts from the corner of `dst`: with the corner at (100, 50) and a centre of (10, 10),
// the picture turns about (110, 60).
void SdlDrawTarget::CopyEx(const TargetImage& image, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                           SDL_FPoint center, SDL_RendererFlip flip, SDL_Color mod) {
    SDL_RenderCopyExF(_renderer, Prepared(image, mod, true), &src, &dst, angle, &center, flip);
}

void SdlDrawTarget::Geometry(const TargetImage* image, const SDL_Vertex* vertices, int count, const int* indices,
                             int indexCount) {
    // Without an image the triangles show their vertex colours alone, mixed by the renderer's own
    // blend mode.
    SDL_Texture* texture = image ? Prepared(*image, {255, 255, 255, 255}, true) : nullptr;
    SDL_RenderGeometry(_renderer, texture, vertices, count, indices, indexCount);
}

}  // namespace pm
