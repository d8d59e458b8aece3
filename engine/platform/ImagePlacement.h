#pragma once
// Where a node's image lands on screen: its transform as an origin, a turn and signed pixel scales, and the
// sizes and rectangles derived from it.
#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "engine/scene/Texture.h"

#include <SDL_rect.h>

#include <cmath>
#include <numbers>

namespace pm::render {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kStraightDegrees = 0.01f;

// How a tree maps onto the screen: screen = origin + (x, -y) * scale.
struct Space {
    Vec2 origin;
    float scale;
    bool ui;
};

// A node's transform on screen: origin in pixels, SDL angle (clockwise degrees) and signed pixels per node
// unit along its own axes (negative means mirrored).
struct Placement {
    Vec2 origin;
    float angle;
    float sx, sy;

    bool Straight() const { return std::abs(angle) < kStraightDegrees; }
    // An offset from the origin given in unrotated screen axes, turned by the angle.
    Vec2 ToScreen(Vec2 offset) const {
        if (Straight()) return origin + offset;
        float r = angle * kPi / 180.f, c = std::cos(r), s = std::sin(r);
        return {origin.x + offset.x * c - offset.y * s, origin.y + offset.x * s + offset.y * c};
    }
};

// The screen transform of a node whose world matrix is `m`.
Placement Place(const Affine& m, const Space& space);
bool NonZero(Vec2 v);
// The frame's rectangle inside its texture, clamped to it (the whole texture for an empty one).
RectI FrameRect(const SpriteFrame& f);
// The draw size of an image in node units.
Vec2 DrawSize(Vec2 own, const Node& node, const SpriteFrame& frame, bool ui);
// The axis-aligned screen rectangle covering a UI node's rect.
SDL_Rect ScreenRect(const Node& node, const Affine& world, const Space& space);

}  // namespace pm::render
