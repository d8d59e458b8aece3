#include "engine/platform/ImagePlacement.h"

#include <algorithm>
#include <cmath>

namespace pm::render {

Placement Place(const Affine& m, const Space& space) {
    Placement p;
    p.origin = {space.origin.x + m.tx * space.scale, space.origin.y - m.ty * space.scale};
    // Rotation from the y axis, so a horizontal squash through zero reads as a mirror, not a half turn.
    float sy = std::hypot(m.c, m.d);
    float theta, sx;
    if (sy > 1e-6f) {
        theta = std::atan2(-m.c, m.d);
        sx = m.a * std::cos(theta) + m.b * std::sin(theta);
    } else {
        theta = std::atan2(m.b, m.a);
        sx = std::hypot(m.a, m.b);
    }
    // A turn beyond a quarter is drawn as the opposite turn with both axes mirrored: faces bake the flips,
    // and half turns need no rotation at all.
    if (std::abs(theta) > kPi / 2 + 1e-4f) {
        theta -= std::copysign(kPi, theta);
        sx = -sx;
        sy = -sy;
    }
    p.angle = -theta * 180.f / kPi;
    p.sx = sx * space.scale;
    p.sy = sy * space.scale;
    return p;
}

bool NonZero(Vec2 v) { return v.x != 0.f || v.y != 0.f; }

RectI FrameRect(const SpriteFrame& f) {
    int tw = f.texture->Width(), th = f.texture->Height();
    RectI r = f.rect.w > 0 && f.rect.h > 0 ? f.rect : RectI{0, 0, tw, th};
    r.x = std::clamp(r.x, 0, tw);
    r.y = std::clamp(r.y, 0, th);
    r.w = std::clamp(r.w, 0, tw - r.x);
    r.h = std::clamp(r.h, 0, th - r.y);
    return r;
}

Vec2 DrawSize(Vec2 own, const Node& node, const SpriteFrame& frame, bool ui) {
    if (NonZero(own)) return own;
    if (ui && NonZero(node.Size())) return node.Size();
    if (!frame) return {0, 0};
    RectI r = FrameRect(frame);
    if (ui) return {static_cast<float>(r.w), static_cast<float>(r.h)};
    return {r.w / frame.pixelsPerUnit, r.h / frame.pixelsPerUnit};
}

SDL_Rect ScreenRect(const Node& node, const Affine& world, const Space& space) {
    float x0 = -node.Pivot().x * node.Size().x, x1 = x0 + node.Size().x;
    float y0 = -node.Pivot().y * node.Size().y, y1 = y0 + node.Size().y;
    float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (Vec2 corner : {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x0, y1}, Vec2{x1, y1}}) {
        Vec2 p = world.Apply(corner);
        float sx = space.origin.x + p.x * space.scale, sy = space.origin.y - p.y * space.scale;
        left = std::min(left, sx);
        right = std::max(right, sx);
        top = std::min(top, sy);
        bottom = std::max(bottom, sy);
    }
    int l = static_cast<int>(std::lround(left)), t = static_cast<int>(std::lround(top));
    return {l, t, static_cast<int>(std::lround(right)) - l, static_cast<int>(std::lround(bottom)) - t};
}

}  // namespace pm::render
