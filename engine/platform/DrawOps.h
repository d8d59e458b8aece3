#pragma once
// A frame as a list of drawing calls: what each call draws, the pixels it can touch, and the rectangles
// that cover the calls that changed since the last frame.
#include "engine/platform/DrawTarget.h"

#include <SDL_rect.h>
#include <SDL_render.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace pm::render {

bool SameClip(const std::optional<SDL_Rect>& a, const std::optional<SDL_Rect>& b);
bool SameRect(const SDL_Rect& a, const SDL_Rect& b);
bool SameColor(SDL_Color a, SDL_Color b);

// One drawing call of a frame. The next frame compares its calls with these by what they draw (texture
// serials, never addresses), so `image` is only used while the frame is drawn.
struct DrawOp {
    enum class Kind : uint8_t { Fill, Copy, CopyEx, Geometry };
    Kind kind = Kind::Fill;
    const TargetImage* image = nullptr;
    uint64_t content = 0;
    SDL_Color color{255, 255, 255, 255};  // the fill colour, or the texture's colour and alpha modulation
    SDL_Rect src{}, dst{};                // Fill (dst), Copy
    SDL_FRect dstF{};                     // CopyEx
    double angle = 0;
    SDL_FPoint center{};
    int flip = SDL_FLIP_NONE;
    std::vector<SDL_Vertex> vertices;  // Geometry
    std::vector<int> indices;
    std::optional<SDL_Rect> clip;
    SDL_Rect bounds{};  // screen pixels the call can touch, inside its clip

    // Draws the same pixels as `o`, by what both show.
    bool SameAs(const DrawOp& o) const;
};

// Pixels a call touches: its exact rectangle when axis-aligned and whole, else its float extent grown by a
// margin for the rasteriser's rounding.
SDL_Rect OpBounds(const DrawOp& op);
int64_t Area(const SDL_Rect& r);
// The part of `area` outside every hole, as rectangles that do not overlap.
std::vector<SDL_Rect> Uncovered(const SDL_Rect& area, const std::vector<SDL_Rect>& holes);
// Joins rectangles that overlap or whose joint box wastes little, so a frame presents a few rectangles.
std::vector<SDL_Rect> MergeRects(std::vector<SDL_Rect> rects);

}  // namespace pm::render
