#include "engine/platform/FaceBaking.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pm::render {
namespace {

// a * b / 255, rounded, for bytes.
uint32_t MulDiv255(uint32_t a, uint32_t b) {
    uint32_t v = a * b + 128;
    return (v + (v >> 8)) >> 8;
}

// The luminance (Rec. 601 weights) of each pixel in its colour channels.
void DesaturateRow(uint8_t* px, int width) {
    for (uint8_t* end = px + width * 4; px < end; px += 4) {
        auto grey = static_cast<uint8_t>((77u * px[0] + 150u * px[1] + 29u * px[2] + 128u) >> 8);
        px[0] = px[1] = px[2] = grey;
    }
}

// Copies a premultiplied region into the face, stretched to `to` (face pixels).
bool StretchInto(SDL_Surface* src, const SDL_Rect& from, SDL_Surface* face, const SDL_Rect& to) {
    SurfacePtr piece = PremultipliedRegion(src, {from.x, from.y, from.w, from.h});
    if (!piece) return false;
    if (piece->w == to.w && piece->h == to.h) {
        for (int y = 0; y < to.h; ++y)
            std::copy_n(static_cast<const uint8_t*>(piece->pixels) + y * piece->pitch, to.w * 4,
                        static_cast<uint8_t*>(face->pixels) + (to.y + y) * face->pitch + to.x * 4);
        return true;
    }
    return SDL_SoftStretchLinear(piece.get(), nullptr, face, &to) == 0;
}

}  // namespace

void Desaturate(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) DesaturateRow(static_cast<uint8_t*>(s->pixels) + y * s->pitch, s->w);
}

Rgba Desaturated(Rgba c) {
    float grey = (77.f * c.r + 150.f * c.g + 29.f * c.b) / 256.f;
    return {grey, grey, grey, c.a};
}

// The nine pieces of a sliced frame (those not empty), each stretched on its own so that corners keep their
// pixels and no piece samples its neighbours; the whole frame for a plain stretch.
FaceRecipe RecipeOf(const FaceKey& key) {
    FaceRecipe recipe;
    recipe.w = key.w;
    recipe.h = key.h;
    recipe.tint = {static_cast<uint8_t>(key.tint >> 24), static_cast<uint8_t>(key.tint >> 16),
                   static_cast<uint8_t>(key.tint >> 8), static_cast<uint8_t>(key.tint)};
    recipe.grey = key.grey;
    recipe.flipX = key.flipX;
    recipe.flipY = key.flipY;
    const RectI& r = key.rect;
    if (key.border.IsZero()) {
        recipe.pieces[0] = {{r.x, r.y, r.w, r.h}, {0, 0, key.w, key.h}};
        recipe.count = 1;
        return recipe;
    }
    const SliceBorder& b = key.border;
    const SliceBorder& d = key.drawnBorder;
    // Columns left to right and rows top to bottom, in source and face pixels.
    const int sx[4] = {r.x, r.x + b.left, r.x + r.w - b.right, r.x + r.w};
    const int sy[4] = {r.y, r.y + b.top, r.y + r.h - b.bottom, r.y + r.h};
    const int dx[4] = {0, d.left, key.w - d.right, key.w};
    const int dy[4] = {0, d.top, key.h - d.bottom, key.h};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            SDL_Rect from{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            SDL_Rect to{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            if (from.w > 0 && from.h > 0 && to.w > 0 && to.h > 0) recipe.pieces[recipe.count++] = {from, to};
        }
    }
    return recipe;
}

// Scales the frame region with premultiplied alpha, so transparent edges do not bleed dark into the image,
// then applies tint, grey, and flips.
SurfacePtr ScaleFace(SDL_Surface* src, const FaceKey& key) {
    const RectI& r = key.rect;
    SurfacePtr face(SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!face) return nullptr;
    bool scaled = !key.border.IsZero() || key.w != r.w || key.h != r.h;
    if (scaled) {
        FaceRecipe recipe = RecipeOf(key);
        for (int i = 0; i < recipe.count; ++i)
            if (!StretchInto(src, recipe.pieces[i].from, face.get(), recipe.pieces[i].to)) return nullptr;
    } else {
        for (int y = 0; y < r.h; ++y)
            std::copy_n(static_cast<const uint8_t*>(src->pixels) + (r.y + y) * src->pitch + r.x * 4, r.w * 4,
                        static_cast<uint8_t*>(face->pixels) + y * face->pitch);
    }
    // Per channel: byte -> byte times the tint.
    bool tinted = key.tint != kNoTint;
    uint8_t tintTable[4][256];
    if (tinted) {
        for (int c = 0; c < 4; ++c) {
            uint32_t t = (key.tint >> (24 - 8 * c)) & 0xff;
            for (uint32_t v = 0; v < 256; ++v) tintTable[c][v] = static_cast<uint8_t>(MulDiv255(v, t));
        }
    }
    for (int y = 0; y < face->h; ++y) {
        auto* row = static_cast<uint8_t*>(face->pixels) + y * face->pitch;
        uint8_t* end = row + face->w * 4;
        if (scaled) {
            for (uint8_t* px = row; px < end; px += 4) {
                uint32_t a = px[3];
                if (a == 0 || a == 255) continue;
                for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::min(255u, (px[c] * 255u + a / 2) / a));
            }
        }
        if (tinted) {
            for (uint8_t* px = row; px < end; px += 4) {
                px[0] = tintTable[0][px[0]];
                px[1] = tintTable[1][px[1]];
                px[2] = tintTable[2][px[2]];
                px[3] = tintTable[3][px[3]];
            }
        }
        if (key.grey) DesaturateRow(row, face->w);
        if (key.flipX) {
            auto* pixels = reinterpret_cast<uint32_t*>(row);
            std::reverse(pixels, pixels + face->w);
        }
    }
    if (key.flipY) {
        std::vector<uint8_t> tmp(static_cast<size_t>(face->pitch));
        auto* base = static_cast<uint8_t*>(face->pixels);
        for (int y = 0; y < face->h / 2; ++y) {
            uint8_t* a = base + y * face->pitch;
            uint8_t* b = base + (face->h - 1 - y) * face->pitch;
            std::copy_n(a, face->pitch, tmp.data());
            std::copy_n(b, face->pitch, a);
            std::copy_n(tmp.data(), face->pitch, b);
        }
    }
    return face;
}

// The source border fitted into the frame and the face pixels it takes: corners keep their size unless
// the face is too small for both borders of an axis, which then shrink alike.
void SliceFace(FaceKey& key, const SliceBorder& border, float pixelsX, float pixelsY) {
    const RectI& r = key.rect;
    SliceBorder b;
    b.left = std::clamp(border.left, 0, r.w);
    b.right = std::clamp(border.right, 0, r.w - b.left);
    b.top = std::clamp(border.top, 0, r.h);
    b.bottom = std::clamp(border.bottom, 0, r.h - b.top);
    if (b.IsZero()) return;
    auto fit = [](int first, int second, float pixels, int extent, int& outFirst, int& outSecond) {
        float a = first * pixels, c = second * pixels;
        if (a + c > extent) {
            float shrink = extent / (a + c);
            a *= shrink;
            c *= shrink;
        }
        outFirst = std::clamp(static_cast<int>(std::lround(a)), 0, extent);
        outSecond = std::clamp(static_cast<int>(std::lround(c)), 0, extent - outFirst);
    };
    SliceBorder d;
    fit(b.left, b.right, pixelsX, key.w, d.left, d.right);
    fit(b.top, b.bottom, pixelsY, key.h, d.top, d.bottom);
    key.border = b;
    key.drawnBorder = d;
}

}  // namespace pm::render
