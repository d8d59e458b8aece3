#include "engine/platform/SceneRenderer.h"

#include "engine/core/Log.h"
#include "engine/platform/DrawTarget.h"
#include "engine/platform/TextRenderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pm {
namespace {

// Cache entries not drawn in this many frames are released.
constexpr uint64_t kIdleFrames = 90;
// A face or faded text asked for again within this many frames is kept.
constexpr uint64_t kRequestMemory = 60;
// Above these sizes the least recently drawn entries go first.
constexpr size_t kFaceBudget = size_t{64} << 20;
constexpr size_t kTextBudget = size_t{16} << 20;
// Larger texts are rasterised at this size and scaled up.
constexpr int kMaxTextPixels = 512;
constexpr int kMaxFacePixels = 8192;
constexpr float kStraightDegrees = 0.01f;

constexpr float kPi = std::numbers::pi_v<float>;

size_t Mix(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

uint32_t PackRgba(Rgba c) {
    return uint32_t{ToByte(c.r)} << 24 | uint32_t{ToByte(c.g)} << 16 | uint32_t{ToByte(c.b)} << 8 | ToByte(c.a);
}

struct FaceKey {
    uint64_t texture;
    RectI rect;
    int w, h;
    bool flipX, flipY;
    uint32_t tint;  // colour and opacity baked in, RGBA bytes
    bool grey = false;
    // Nine-slice borders in source pixels and the face pixels they take; zero for a plain stretch.
    SliceBorder border{};
    SliceBorder drawnBorder{};
    bool operator==(const FaceKey&) const = default;
};

constexpr uint32_t kNoTint = 0xffffffff;

struct FaceKeyHash {
    size_t operator()(const FaceKey& k) const {
        size_t h = std::hash<uint64_t>{}(k.texture);
        for (int v : {k.rect.x, k.rect.y, k.rect.w, k.rect.h, k.w, k.h,
                      int{k.flipX} * 4 + int{k.flipY} * 2 + int{k.grey}, k.border.left, k.border.bottom,
                      k.border.right, k.border.top, k.drawnBorder.left, k.drawnBorder.bottom, k.drawnBorder.right,
                      k.drawnBorder.top})
            h = Mix(h, std::hash<int>{}(v));
        return Mix(h, k.tint);
    }
};

struct TextKey {
    std::string text;
    int pixelSize;
    uint32_t rgb;
    bool bold;
    int outline;
    uint32_t outlineColor;
    TextAlign align;
    bool grey;
    bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
    size_t operator()(const TextKey& k) const {
        size_t h = std::hash<std::string>{}(k.text);
        for (size_t v : {size_t(k.pixelSize), size_t(k.rgb), size_t(k.bold), size_t(k.outline), size_t(k.outlineColor),
                         size_t(k.align), size_t(k.grey)})
            h = Mix(h, v);
        return h;
    }
};

// An uploaded image and the serial of the pixels it was made with: an image made later at the same
// address gets a new serial, so frames compare by what they show.
struct Tex {
    const TargetImage* image = nullptr;
    uint64_t serial = 0;
    explicit operator bool() const { return image != nullptr; }
};

// An uploaded image with its serial, owned.
struct OwnedTex {
    std::unique_ptr<TargetImage> image;
    uint64_t serial = 0;
    Tex Get() const { return {image.get(), serial}; }
};

// Uploaded images by key, each remembering the frame it was last drawn in.
template <class Key, class Hash = std::hash<Key>>
class TextureCache {
public:
    explicit TextureCache(size_t budget) : _budget(budget) {}
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    Tex Find(const Key& key, uint64_t frame) {
        auto it = _entries.find(key);
        if (it == _entries.end()) return {};
        it->second.lastUsed = frame;
        return it->second.tex.Get();
    }

    Tex Insert(const Key& key, OwnedTex tex, uint64_t frame) {
        size_t bytes = static_cast<size_t>(tex.image->Width()) * static_cast<size_t>(tex.image->Height()) * 4;
        Tex shown = tex.Get();
        _entries.insert_or_assign(key, Entry{std::move(tex), bytes, frame});
        _bytes += bytes;
        return shown;
    }

    // Drops idle entries, then the least recently drawn ones (never this frame's) while over budget.
    void Sweep(uint64_t frame) {
        for (auto it = _entries.begin(); it != _entries.end();) {
            if (it->second.lastUsed + kIdleFrames >= frame) {
                ++it;
                continue;
            }
            Release(it->second);
            it = _entries.erase(it);
        }
        if (_bytes <= _budget) return;
        std::vector<std::pair<uint64_t, Key>> old;
        for (auto& [key, e] : _entries)
            if (e.lastUsed < frame) old.emplace_back(e.lastUsed, key);
        std::sort(old.begin(), old.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (auto& [used, key] : old) {
            if (_bytes <= _budget) break;
            auto it = _entries.find(key);
            Release(it->second);
            _entries.erase(it);
        }
    }

    void Clear() {
        for (auto& [key, e] : _entries) Release(e);
        _entries.clear();
    }

    size_t Count() const { return _entries.size(); }
    size_t Bytes() const { return _bytes; }

private:
    struct Entry {
        OwnedTex tex;
        size_t bytes;
        uint64_t lastUsed;
    };
    void Release(Entry& e) {
        e.tex.image.reset();
        _bytes -= e.bytes;
    }

    std::unordered_map<Key, Entry, Hash> _entries;
    size_t _bytes = 0;
    size_t _budget;
};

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

// The draw size of an image in node units.
Vec2 DrawSize(Vec2 own, const Node& node, const SpriteFrame& frame, bool ui) {
    if (NonZero(own)) return own;
    if (ui && NonZero(node.size)) return node.size;
    if (!frame) return {0, 0};
    RectI r = FrameRect(frame);
    if (ui) return {static_cast<float>(r.w), static_cast<float>(r.h)};
    return {r.w / frame.pixelsPerUnit, r.h / frame.pixelsPerUnit};
}

// a * b / 255, rounded, for bytes.
uint32_t MulDiv255(uint32_t a, uint32_t b) {
    uint32_t v = a * b + 128;
    return (v + (v >> 8)) >> 8;
}

// Replaces the colour of each pixel by its luminance (Rec. 601 weights), keeping alpha.
void DesaturateRow(uint8_t* px, int width) {
    for (uint8_t* end = px + width * 4; px < end; px += 4) {
        auto grey = static_cast<uint8_t>((77u * px[0] + 150u * px[1] + 29u * px[2] + 128u) >> 8);
        px[0] = px[1] = px[2] = grey;
    }
}

void Desaturate(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) DesaturateRow(static_cast<uint8_t*>(s->pixels) + y * s->pitch, s->w);
}

Rgba Desaturated(Rgba c) {
    float grey = (77.f * c.r + 150.f * c.g + 29.f * c.b) / 256.f;
    return {grey, grey, grey, c.a};
}

// Copies a premultiplied region into the face, stretched to `to` (face pixels).
bool StretchInto(SDL_Surface* src, const RectI& from, SDL_Surface* face, const SDL_Rect& to) {
    if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) return true;
    SurfacePtr piece = PremultipliedRegion(src, from);
    if (!piece) return false;
    if (piece->w == to.w && piece->h == to.h) {
        for (int y = 0; y < to.h; ++y)
            std::copy_n(static_cast<const uint8_t*>(piece->pixels) + y * piece->pitch, to.w * 4,
                        static_cast<uint8_t*>(face->pixels) + (to.y + y) * face->pitch + to.x * 4);
        return true;
    }
    return SDL_SoftStretchLinear(piece.get(), nullptr, face, &to) == 0;
}

// The nine pieces of a sliced frame, each stretched on its own so that corners keep their pixels and no
// piece samples its neighbours.
bool StretchSliced(SDL_Surface* src, const FaceKey& key, SDL_Surface* face) {
    const RectI& r = key.rect;
    const SliceBorder& b = key.border;
    const SliceBorder& d = key.drawnBorder;
    // Columns left to right and rows top to bottom, in source and face pixels.
    const int sx[4] = {r.x, r.x + b.left, r.x + r.w - b.right, r.x + r.w};
    const int sy[4] = {r.y, r.y + b.top, r.y + r.h - b.bottom, r.y + r.h};
    const int dx[4] = {0, d.left, key.w - d.right, key.w};
    const int dy[4] = {0, d.top, key.h - d.bottom, key.h};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            RectI from{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            SDL_Rect to{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            if (!StretchInto(src, from, face, to)) return false;
        }
    }
    return true;
}

// Scales the frame region with premultiplied alpha, so transparent edges do not bleed dark into the image,
// then applies tint, grey, and flips.
SurfacePtr ScaleFace(const Texture& source, const FaceKey& key) {
    SDL_Surface* src = source.Surface();
    const RectI& r = key.rect;
    SurfacePtr face(SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!face) return nullptr;
    bool sliced = !key.border.IsZero();
    bool scaled = sliced || key.w != r.w || key.h != r.h;
    if (sliced) {
        if (!StretchSliced(src, key, face.get())) return nullptr;
    } else if (scaled) {
        SurfacePtr region = PremultipliedRegion(src, r);
        if (!region || SDL_SoftStretchLinear(region.get(), nullptr, face.get(), nullptr) != 0) return nullptr;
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

struct DrawItem {
    const Node* node;
    Affine world;
    float alpha;
    std::pair<int, int> order;  // (has a sorting order, the order)
    std::optional<SDL_Rect> clip;  // screen pixels, inside scroll views
};

bool SameClip(const std::optional<SDL_Rect>& a, const std::optional<SDL_Rect>& b) {
    if (!a || !b) return !a && !b;
    return a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h;
}

// One image to draw: a frame (or a plain colour without one), its size, tint and fill.
struct ImageJob {
    const SpriteFrame* frame = nullptr;
    Rgba color;
    float alpha = 1.f;
    Vec2 size;
    Vec2 pivot;
    bool flipX = false, flipY = false;
    std::optional<FillMethod> fill{};  // set for a partial fill only
    float amount = 1.f;
    bool clockwise = true;
    bool grey = false;
    SliceBorder border{};
    float unitsPerPixel = 1.f;  // node units per source pixel, for the border
};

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

// The axis-aligned screen rectangle covering a UI node's rect.
SDL_Rect ScreenRect(const Node& node, const Affine& world, const Space& space) {
    float x0 = -node.pivot.x * node.size.x, x1 = x0 + node.size.x;
    float y0 = -node.pivot.y * node.size.y, y1 = y0 + node.size.y;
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

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool SameVertex(const SDL_Vertex& a, const SDL_Vertex& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && SameColor(a.color, b.color) &&
           a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
}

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

    bool SameAs(const DrawOp& o) const {
        if (kind != o.kind || content != o.content || !SameColor(color, o.color) || !SameClip(clip, o.clip))
            return false;
        switch (kind) {
            case Kind::Fill:
                return SameRect(dst, o.dst);
            case Kind::Copy:
                return SameRect(src, o.src) && SameRect(dst, o.dst);
            case Kind::CopyEx:
                return SameRect(src, o.src) && SameFRect(dstF, o.dstF) && angle == o.angle &&
                       center.x == o.center.x && center.y == o.center.y && flip == o.flip;
            case Kind::Geometry:
                return indices == o.indices &&
                       std::equal(vertices.begin(), vertices.end(), o.vertices.begin(), o.vertices.end(), SameVertex);
        }
        return false;
    }
};

// Pixels a call touches: its exact rectangle when axis-aligned and whole, else its float extent grown by a
// margin for the rasteriser's rounding.
SDL_Rect OutsideOf(float left, float top, float right, float bottom) {
    constexpr int kMargin = 2;
    int l = static_cast<int>(std::floor(left)) - kMargin, t = static_cast<int>(std::floor(top)) - kMargin;
    int r = static_cast<int>(std::ceil(right)) + kMargin, b = static_cast<int>(std::ceil(bottom)) + kMargin;
    return {l, t, r - l, b - t};
}

SDL_Rect OpBounds(const DrawOp& op) {
    switch (op.kind) {
        case DrawOp::Kind::Fill:
        case DrawOp::Kind::Copy:
            return op.dst;
        case DrawOp::Kind::CopyEx: {
            const SDL_FRect& d = op.dstF;
            if (op.angle == 0) return OutsideOf(d.x, d.y, d.x + d.w, d.y + d.h);
            float cx = d.x + op.center.x, cy = d.y + op.center.y;
            float r = static_cast<float>(op.angle) * kPi / 180.f, c = std::cos(r), sn = std::sin(r);
            float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
            for (Vec2 p : {Vec2{d.x, d.y}, Vec2{d.x + d.w, d.y}, Vec2{d.x, d.y + d.h}, Vec2{d.x + d.w, d.y + d.h}}) {
                float x = cx + (p.x - cx) * c - (p.y - cy) * sn, y = cy + (p.x - cx) * sn + (p.y - cy) * c;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            return OutsideOf(left, top, right, bottom);
        }
        case DrawOp::Kind::Geometry: {
            float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
            for (const SDL_Vertex& v : op.vertices) {
                left = std::min(left, v.position.x);
                right = std::max(right, v.position.x);
                top = std::min(top, v.position.y);
                bottom = std::max(bottom, v.position.y);
            }
            return op.vertices.empty() ? SDL_Rect{0, 0, 0, 0} : OutsideOf(left, top, right, bottom);
        }
    }
    return {0, 0, 0, 0};
}

int64_t Area(const SDL_Rect& r) { return int64_t{r.w} * r.h; }

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

// Joins rectangles that overlap or whose joint box wastes little, so a frame presents a few rectangles.
std::vector<SDL_Rect> MergeRects(std::vector<SDL_Rect> rects) {
    constexpr size_t kMaxRects = 8;
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                SDL_Rect u = Union(rects[i], rects[j]);
                if (SDL_HasIntersection(&rects[i], &rects[j]) || Area(u) <= (Area(rects[i]) + Area(rects[j])) * 5 / 4) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    if (rects.size() > kMaxRects) {
        SDL_Rect all = rects.front();
        for (const SDL_Rect& r : rects) all = Union(all, r);
        rects = {all};
    }
    return rects;
}

}  // namespace

class SceneRenderer::Impl {
public:
    Impl(DrawTarget& target, const std::filesystem::path& regular, const std::filesystem::path& bold)
        : _target(target), _text(regular, bold) {}

    const Damage& Render(const Node& worldRoot, const GameCamera& cam, const Node& uiRoot, const UICamera& ui,
                         Rgba clear, Target target) {
        ++_frame;
        _outW = _target.Width();
        _outH = _target.Height();
        _ops.clear();
        CollectRoot(worldRoot, {cam.WorldToScreenPoint({0, 0, 0}).XY(), cam.PixelsPerUnit(), false});
        CollectRoot(uiRoot, {ui.CanvasToScreenPoint({0, 0, 0}).XY(), ui.Scale(), true});

        SDL_Color background{ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), ToByte(clear.a)};
        SDL_Rect screen{0, 0, _outW, _outH};
        bool sameTarget = _drawn && SameRect(screen, _lastScreen) && SameColor(background, _lastBackground);
        _damage = {};
        std::vector<SDL_Rect> rects;
        size_t head = 0;
        if (target == Target::Unknown || !sameTarget) {
            rects = {screen};
        } else {
            rects = ChangedRects(screen, head);
            if (!rects.empty() && target == Target::Discarded) rects = {screen};
        }
        if (!rects.empty()) {
            int64_t area = 0;
            for (const SDL_Rect& r : rects) area += Area(r);
            // Beyond half the screen one pass over it all is cheaper than many clipped ones.
            if (area * 2 > Area(screen)) rects = {screen};
            _damage.whole = rects.size() == 1 && SameRect(rects.front(), screen);
            if (!sameTarget || target != Target::Kept) {
                DropBase();
            } else {
                KeepBase(head, background);
            }
            for (const SDL_Rect& r : rects) {
                DrawRegion(r, background);
                _damage.rects.push_back({r.x, r.y, r.w, r.h});
            }
            _target.SetClip(nullptr);
            _drawn = true;
            _lastScreen = screen;
            _lastBackground = background;
        }
        std::swap(_ops, _lastOps);
        _transients.clear();
        _sources.Sweep(_frame);
        _faces.Sweep(_frame);
        _texts.Sweep(_frame);
        std::erase_if(_faceRequests, [&](const auto& kv) { return kv.second + kRequestMemory < _frame; });
        _text.EndFrame();
        return _damage;
    }

    CacheStats Stats() const {
        return {_sources.Count(), _faces.Count(), _texts.Count(), _sources.Bytes() + _faces.Bytes() + _texts.Bytes()};
    }

    void SetSpriteFontResolver(SpriteFontResolver resolver) {
        _text.SetSpriteFontResolver(std::move(resolver));
        // Texts drawn before may hold sprites the new fonts draw differently.
        _texts.Clear();
    }

private:
    // Turns a tree into drawing calls, appended to this frame's.
    void CollectRoot(const Node& root, const Space& space) {
        if (!root.ActiveInHierarchy()) return;
        _items.clear();
        Collect(root, root.WorldMatrix(), root.EffectiveAlpha(), {0, 0}, std::nullopt, space);
        // Stable, so nodes of one order keep their tree order.
        std::stable_sort(_items.begin(), _items.end(),
                         [](const DrawItem& a, const DrawItem& b) { return a.order < b.order; });
        for (const DrawItem& item : _items) {
            _clip = item.clip;
            DrawNode(item, space);
        }
    }

    // Every pixel a changed call covered last frame or covers now. Calls in the unchanged head and tail keep
    // their order, and so do calls compared place by place in the middle, so any pixel outside these
    // rectangles is drawn by the same calls in the same order as before.
    std::vector<SDL_Rect> ChangedRects(const SDL_Rect& screen, size_t& head) const {
        const auto& before = _lastOps;
        const auto& now = _ops;
        size_t n = before.size(), m = now.size();
        head = 0;
        while (head < n && head < m && before[head].SameAs(now[head])) ++head;
        size_t tail = 0;
        while (tail < n - head && tail < m - head && before[n - 1 - tail].SameAs(now[m - 1 - tail])) ++tail;
        std::vector<SDL_Rect> rects;
        auto add = [&](const DrawOp& op) {
            SDL_Rect r;
            if (SDL_IntersectRect(&op.bounds, &screen, &r)) rects.push_back(r);
        };
        if (n - tail - head == m - tail - head) {
            for (size_t i = head; i < n - tail; ++i) {
                if (before[i].SameAs(now[i])) continue;
                add(before[i]);
                add(now[i]);
            }
        } else {
            for (size_t i = head; i < n - tail; ++i) add(before[i]);
            for (size_t i = head; i < m - tail; ++i) add(now[i]);
        }
        return MergeRects(std::move(rects));
    }

    // Clears the region and draws every call that touches it, clipped to it.
    void DrawRegion(const SDL_Rect& region, SDL_Color background) {
        _target.SetClip(&region);
        size_t first = 0;
        if (_hasBase) {
            _target.CopyBase(region);
            first = _baseCount;
        } else {
            _target.Fill(region, background, false);
        }
        SDL_Rect current = region;
        for (size_t i = first; i < _ops.size(); ++i) {
            const DrawOp& op = _ops[i];
            SDL_Rect clip = region;
            if (!SDL_HasIntersection(&op.bounds, &region)) continue;
            if (op.clip && !SDL_IntersectRect(&*op.clip, &region, &clip)) continue;
            if (!SameRect(clip, current)) {
                _target.SetClip(&clip);
                current = clip;
            }
            Execute(op);
        }
    }

    // The base layer: the calls under everything that has changed lately, drawn once into a picture of the
    // screen's size, so that redrawing a region starts from a copy of it rather than from all of them (the
    // backdrop, the board and its cells under a pulsing hint). It stays right while the frame's unchanged
    // head covers those calls; it is made once the changes of ten frames in a row have begun at or above them.
    void KeepBase(size_t head, SDL_Color background) {
        constexpr size_t kFewestBaseCalls = 2;
        if (_hasBase && head < _baseCount) DropBase();
        _recentHeads[_recentCount++ % _recentHeads.size()] = head;
        if (_hasBase || _recentCount < _recentHeads.size()) return;
        size_t depth = *std::min_element(_recentHeads.begin(), _recentHeads.end());
        if (depth < kFewestBaseCalls || !_target.BeginBase()) return;
        SDL_Rect screen{0, 0, _outW, _outH};
        _target.SetClip(nullptr);
        _target.Fill(screen, background, false);
        std::optional<SDL_Rect> clip;
        for (size_t i = 0; i < depth; ++i) {
            const DrawOp& op = _ops[i];
            if (!SameClip(op.clip, clip)) {
                clip = op.clip;
                _target.SetClip(clip ? &*clip : nullptr);
            }
            Execute(op);
        }
        _target.SetClip(nullptr);
        _target.EndBase();
        _hasBase = true;
        _baseCount = depth;
    }

    void DropBase() {
        _hasBase = false;
        _baseCount = 0;
        _recentCount = 0;
    }

    void Execute(const DrawOp& op) {
        switch (op.kind) {
            case DrawOp::Kind::Fill:
                _target.Fill(op.dst, op.color, true);
                break;
            case DrawOp::Kind::Copy:
                _target.Copy(*op.image, op.src, op.dst, op.color, !(op.image->Opaque() && op.color.a == 255));
                break;
            case DrawOp::Kind::CopyEx:
                _target.CopyEx(*op.image, op.src, op.dstF, op.angle, op.center, static_cast<SDL_RendererFlip>(op.flip),
                               op.color);
                break;
            case DrawOp::Kind::Geometry:
                _target.Geometry(op.image, op.vertices.data(), static_cast<int>(op.vertices.size()), op.indices.data(),
                                 static_cast<int>(op.indices.size()));
                break;
        }
    }

    void Emit(DrawOp op) {
        SDL_Rect bounds = OpBounds(op);
        if (_clip && !SDL_IntersectRect(&bounds, &*_clip, &bounds)) return;
        if (bounds.w <= 0 || bounds.h <= 0) return;
        op.bounds = bounds;
        op.clip = _clip;
        _ops.push_back(std::move(op));
    }

    void Collect(const Node& node, const Affine& world, float alpha, std::pair<int, int> order,
                 const std::optional<SDL_Rect>& clip, const Space& space) {
        if (alpha <= 0.f) return;
        if (node.sortingOrder) order = {1, *node.sortingOrder};
        if (node.GetSprite() || node.GetFilledImage() || node.GetText())
            _items.push_back({&node, world, alpha, order, clip});
        const Node* content = node.GetScrollView() ? node.Find("Content") : nullptr;
        for (const auto& child : node.Children()) {
            if (!child->activeSelf) continue;
            std::optional<SDL_Rect> childClip = clip;
            if (child.get() == content) {
                SDL_Rect view = ScreenRect(node, world, space), inside;
                if (clip && !SDL_IntersectRect(&view, &*clip, &inside)) continue;
                if (!clip) inside = view;
                if (inside.w <= 0 || inside.h <= 0) continue;
                childClip = inside;
            }
            const CanvasGroup* group = child->GetCanvasGroup();
            Collect(*child, world * child->LocalMatrix(), group ? alpha * group->alpha : alpha, order, childClip,
                    space);
        }
    }

    void DrawNode(const DrawItem& item, const Space& space) {
        const Node& node = *item.node;
        Placement p = Place(item.world, space);
        if (const Sprite* s = node.GetSprite()) {
            ImageJob job{.frame = &s->frame,
                         .color = s->color,
                         .alpha = item.alpha,
                         .size = DrawSize(s->size, node, s->frame, space.ui),
                         .pivot = space.ui ? node.pivot : s->frame.pivot};
            job.flipX = s->flipX;
            job.flipY = s->flipY;
            job.grey = s->grey;
            job.border = s->border;
            if (!space.ui && s->frame.pixelsPerUnit > 0) job.unitsPerPixel = 1.f / s->frame.pixelsPerUnit;
            DrawImage(job, p);
        }
        if (const FilledImage* f = node.GetFilledImage()) {
            ImageJob job{.frame = &f->frame,
                         .color = f->color,
                         .alpha = item.alpha,
                         .size = DrawSize(f->size, node, f->frame, space.ui),
                         .pivot = space.ui ? node.pivot : f->frame.pivot};
            job.amount = std::clamp(f->fillAmount, 0.f, 1.f);
            if (job.amount < 1.f) job.fill = f->method;
            job.clockwise = f->clockwise;
            job.grey = f->grey;
            DrawImage(job, p);
        }
        if (const Text* t = node.GetText()) DrawText(node, *t, p, item.alpha);
    }

    bool OnScreen(const Placement& p, float left, float top, float w, float h) const {
        if (p.Straight()) {
            float x = p.origin.x + left, y = p.origin.y + top;
            return x < _outW && y < _outH && x + w > 0 && y + h > 0;
        }
        Vec2 c = p.ToScreen({left + w / 2, top + h / 2});
        float r = std::hypot(w, h) / 2;
        return c.x - r < _outW && c.y - r < _outH && c.x + r > 0 && c.y + r > 0;
    }

    void DrawImage(const ImageJob& job, const Placement& place) {
        float sx = place.sx * (job.flipX ? -1.f : 1.f), sy = place.sy * (job.flipY ? -1.f : 1.f);
        long fwl = std::lround(std::abs(sx) * job.size.x), fhl = std::lround(std::abs(sy) * job.size.y);
        if (fwl <= 0 || fhl <= 0 || fwl > kMaxFacePixels || fhl > kMaxFacePixels) return;
        int fw = static_cast<int>(fwl), fh = static_cast<int>(fhl);
        uint8_t alpha = ToByte(job.color.a * job.alpha);
        if (alpha == 0 || (job.fill && job.amount <= 0.f)) return;
        float u0 = -job.pivot.x * job.size.x, u1 = (1 - job.pivot.x) * job.size.x;
        float v0 = -job.pivot.y * job.size.y, v1 = (1 - job.pivot.y) * job.size.y;
        // The face's top-left corner relative to the origin, before rotation.
        float left = sx >= 0 ? sx * u0 : sx * u1;
        float top = sy >= 0 ? -sy * v1 : -sy * v0;
        if (!OnScreen(place, left, top, static_cast<float>(fw), static_cast<float>(fh))) return;
        bool flipH = sx < 0, flipV = sy < 0;

        Sampler sampler{{}, {0, 0, fw, fh}, false, flipH, flipV, 1, 1};
        if (job.frame && *job.frame) {
            const Texture& source = *job.frame->texture;
            RectI r = FrameRect(*job.frame);
            if (r.w == 0 || r.h == 0) return;
            uint32_t tint = (PackRgba({job.color.r, job.color.g, job.color.b, 1}) & ~0xffu) | alpha;
            FaceKey key{source.Id(), r, fw, fh, flipH, flipV, tint, job.grey};
            if (!job.border.IsZero())
                SliceFace(key, job.border, job.unitsPerPixel * std::abs(sx), job.unitsPerPixel * std::abs(sy));
            if (Tex face = Face(key, source)) {
                sampler = {face, {0, 0, fw, fh}, true, flipH, flipV, fw, fh};
            } else if (Tex tex = Source(source)) {
                sampler = {tex, {r.x, r.y, r.w, r.h}, false, flipH, flipV, source.Width(), source.Height()};
            } else {
                return;
            }
        }
        // Faces have their colour baked in.
        Rgba shade = job.grey ? Desaturated(job.color) : job.color;
        SDL_Color color{ToByte(shade.r), ToByte(shade.g), ToByte(shade.b), alpha};
        if (sampler.baked) color = {255, 255, 255, 255};

        if (job.fill == FillMethod::Radial360) {
            DrawRadial(job, place, sampler, color, left, top, fw, fh);
            return;
        }
        // The visible part as fractions of the unflipped image, x right and y down.
        float fx0 = 0, fx1 = 1, fy0 = 0, fy1 = 1;
        if (job.fill == FillMethod::Horizontal) fx1 = job.amount;
        if (job.fill == FillMethod::Vertical) fy0 = 1 - job.amount;
        // The same part in face pixels, which are in screen orientation.
        int x0 = static_cast<int>(std::lround(fw * (flipH ? 1 - fx1 : fx0)));
        int x1 = static_cast<int>(std::lround(fw * (flipH ? 1 - fx0 : fx1)));
        int y0 = static_cast<int>(std::lround(fh * (flipV ? 1 - fy1 : fy0)));
        int y1 = static_cast<int>(std::lround(fh * (flipV ? 1 - fy0 : fy1)));
        if (x1 <= x0 || y1 <= y0) return;

        SDL_Rect src{x0, y0, x1 - x0, y1 - y0};
        if (sampler.tex && !sampler.baked) {
            const SDL_Rect& f = sampler.full;
            int sx0 = static_cast<int>(std::lround(f.w * fx0)), sx1 = static_cast<int>(std::lround(f.w * fx1));
            int sy0 = static_cast<int>(std::lround(f.h * fy0)), sy1 = static_cast<int>(std::lround(f.h * fy1));
            src = {f.x + sx0, f.y + sy0, std::max(1, sx1 - sx0), std::max(1, sy1 - sy0)};
        }
        int flip = sampler.baked ? SDL_FLIP_NONE : (flipH ? SDL_FLIP_HORIZONTAL : 0) | (flipV ? SDL_FLIP_VERTICAL : 0);

        DrawOp op;
        op.image = sampler.tex.image;
        op.content = sampler.tex.serial;
        op.color = color;
        op.src = src;
        if (place.Straight()) {
            int l = static_cast<int>(std::lround(place.origin.x + left));
            int t = static_cast<int>(std::lround(place.origin.y + top));
            op.dst = {l + x0, t + y0, x1 - x0, y1 - y0};
            if (!sampler.tex) {
                op.kind = DrawOp::Kind::Fill;
            } else if (flip == SDL_FLIP_NONE) {
                op.kind = DrawOp::Kind::Copy;
            } else {
                op.kind = DrawOp::Kind::CopyEx;
                op.dstF = {static_cast<float>(op.dst.x), static_cast<float>(op.dst.y), static_cast<float>(op.dst.w),
                           static_cast<float>(op.dst.h)};
                op.center = {op.dstF.w / 2, op.dstF.h / 2};
                op.flip = flip;
            }
            Emit(std::move(op));
            return;
        }
        SDL_FRect dst{place.origin.x + left + x0, place.origin.y + top + y0, static_cast<float>(x1 - x0),
                      static_cast<float>(y1 - y0)};
        if (!sampler.tex) {
            Vec2 corners[4] = {
                {dst.x, dst.y}, {dst.x + dst.w, dst.y}, {dst.x + dst.w, dst.y + dst.h}, {dst.x, dst.y + dst.h}};
            op.kind = DrawOp::Kind::Geometry;
            for (Vec2 corner : corners)
                op.vertices.push_back({ToPoint(place.ToScreen(corner - place.origin)), color, {0, 0}});
            op.indices = {0, 1, 2, 0, 2, 3};
            Emit(std::move(op));
            return;
        }
        op.kind = DrawOp::Kind::CopyEx;
        op.dstF = dst;
        op.angle = place.angle;
        op.center = {place.origin.x - dst.x, place.origin.y - dst.y};
        op.flip = flip;
        Emit(std::move(op));
    }

    // Where a drawn image's pixels come from: a face (flips and tint baked in), the uploaded source, or nothing.
    struct Sampler {
        Tex tex;
        SDL_Rect full;  // the whole image inside the texture
        bool baked;
        bool flipH, flipV;
        int textureW, textureH;
    };

    static SDL_FPoint ToPoint(Vec2 v) { return {v.x, v.y}; }

    // A pie starting at the top: a fan from the centre through the rectangle's corners it passes.
    void DrawRadial(const ImageJob& job, const Placement& place, const Sampler& sampler, SDL_Color color, float left,
                    float top, int fw, int fh) {
        float end = job.amount * 360.f;
        std::vector<float> angles{0.f};
        for (float corner : {45.f, 135.f, 225.f, 315.f})
            if (corner < end) angles.push_back(corner);
        angles.push_back(end);
        // Image fractions (x right, y down) to a vertex.
        auto vertex = [&](float fx, float fy) {
            float px = fw * (sampler.flipH ? 1 - fx : fx), py = fh * (sampler.flipV ? 1 - fy : fy);
            SDL_Vertex v{ToPoint(place.ToScreen({left + px, top + py})), color, {0, 0}};
            if (sampler.tex && sampler.baked) {
                v.tex_coord = {px / fw, py / fh};
            } else if (sampler.tex) {
                v.tex_coord = {(sampler.full.x + fx * sampler.full.w) / sampler.textureW,
                               (sampler.full.y + fy * sampler.full.h) / sampler.textureH};
            }
            return v;
        };
        DrawOp op;
        op.kind = DrawOp::Kind::Geometry;
        op.image = sampler.tex.image;
        op.content = sampler.tex.serial;
        op.color = color;
        op.vertices.push_back(vertex(0.5f, 0.5f));
        for (float a : angles) {
            float r = a * kPi / 180.f;
            float dx = std::sin(r) * (job.clockwise ? 1.f : -1.f), dy = -std::cos(r);
            float t = 0.5f / std::max(std::abs(dx), std::abs(dy));
            op.vertices.push_back(vertex(0.5f + dx * t, 0.5f + dy * t));
        }
        for (int i = 1; i + 1 < static_cast<int>(op.vertices.size()); ++i) op.indices.insert(op.indices.end(), {0, i, i + 1});
        Emit(std::move(op));
    }

    void DrawText(const Node& node, const Text& t, const Placement& place, float nodeAlpha) {
        if (t.text.empty()) return;
        float ax = std::abs(place.sx), ay = std::abs(place.sy);
        long exact = std::lround(t.fontSize * ay);
        if (exact < 1 || ax <= 0.f) return;
        uint8_t alpha = ToByte(t.color.a * nodeAlpha);
        if (alpha == 0) return;
        int px = static_cast<int>(std::min<long>(exact, kMaxTextPixels));
        float scaleY = static_cast<float>(exact) / static_cast<float>(px);
        float scaleX = scaleY * ax / ay;
        int outline = 0;
        if (t.outline > 0) outline = std::max(1, static_cast<int>(std::lround(t.outline * ay / scaleY)));

        TextKey key{t.text,  px,      PackRgba({t.color.r, t.color.g, t.color.b, 1}),
                    t.bold,  outline, PackRgba(t.outlineColor),
                    t.align, t.grey};
        Tex texture = TextTexture(key);
        if (!texture) return;
        int tw = texture.image->Width(), th = texture.image->Height();

        // The anchor inside the node's rectangle (just the node's position when it has no size).
        float lx = (0.5f - node.pivot.x) * node.size.x;
        if (t.align == TextAlign::Left) lx = -node.pivot.x * node.size.x;
        if (t.align == TextAlign::Right) lx = (1 - node.pivot.x) * node.size.x;
        float ly = (0.5f - node.pivot.y) * node.size.y;
        Vec2 anchor = place.ToScreen({place.sx * lx, -place.sy * ly});

        float w = tw * scaleX, h = th * scaleY;
        float left = t.align == TextAlign::Left ? 0.f : t.align == TextAlign::Center ? -w / 2 : -w;
        bool flipH = place.sx < 0, flipV = place.sy < 0;
        if (flipH) left = -left - w;
        float top = -h / 2;
        Placement at{anchor, place.angle, place.sx, place.sy};
        if (!OnScreen(at, left, top, w, h)) return;

        DrawOp op;
        op.image = texture.image;
        op.content = texture.serial;
        op.color = {255, 255, 255, alpha};
        op.src = {0, 0, tw, th};
        bool oneToOne = std::abs(scaleX - 1.f) < 1e-3f && std::abs(scaleY - 1.f) < 1e-3f;
        if (place.Straight() && oneToOne && !flipH && !flipV) {
            op.kind = DrawOp::Kind::Copy;
            op.dst = {static_cast<int>(std::lround(anchor.x + left)), static_cast<int>(std::lround(anchor.y + top)),
                      tw, th};
            Emit(std::move(op));
            return;
        }
        op.kind = DrawOp::Kind::CopyEx;
        op.dstF = {anchor.x + left, anchor.y + top, w, h};
        op.center = {-left, -top};
        op.angle = place.angle;
        op.flip = (flipH ? SDL_FLIP_HORIZONTAL : 0) | (flipV ? SDL_FLIP_VERTICAL : 0);
        Emit(std::move(op));
    }

    OwnedTex Upload(SDL_Surface* surface) { return {_target.Upload(surface), ++_serial}; }

    // Kept until this frame's calls have been drawn.
    Tex Transient(OwnedTex t) {
        Tex shown = t.Get();
        _transients.push_back(std::move(t.image));
        return shown;
    }

    Tex Source(const Texture& source) {
        if (Tex t = _sources.Find(source.Id(), _frame)) return t;
        OwnedTex t = Upload(source.Surface());
        if (!t.image) {
            if (_failedUploads.insert(source.Id()).second)
                Log::Error("cannot upload texture {}: {}", source.Key(), SDL_GetError());
            return {};
        }
        return _sources.Insert(source.Id(), std::move(t), _frame);
    }

    // The cached face, or a new one when the same face was asked for within the last second (Settled). A
    // face that keeps changing (a one-off tween, a fade) is not kept: it draws scaled and modulated from the
    // source, unless grey or sliced, which only a face can show: those get a face for this draw only.
    Tex Face(const FaceKey& key, const Texture& source) {
        if (Tex t = _faces.Find(key, _frame)) return t;
        bool settled = Settled(_faceRequests, key);
        if (!settled && !key.grey && key.border.IsZero()) return {};
        SurfacePtr pixels = ScaleFace(source, key);
        OwnedTex t = pixels ? Upload(pixels.get()) : OwnedTex{};
        if (!t.image) return {};
        return settled ? _faces.Insert(key, std::move(t), _frame) : Transient(std::move(t));
    }

    // Whether the same entry was asked for in one of the last frames too, and so is worth keeping: a still
    // image, or a looping animation (a pulse) that comes back to the same sizes.
    template <class Requests, class Key>
    bool Settled(Requests& requests, const Key& key) {
        auto [it, first] = requests.try_emplace(key, _frame);
        if (!first && it->second + kRequestMemory >= _frame) {
            requests.erase(it);
            return true;
        }
        it->second = _frame;
        return false;
    }

    Tex TextTexture(const TextKey& key) {
        if (Tex t = _texts.Find(key, _frame)) return t;
        TextStyle style;
        style.pixelSize = key.pixelSize;
        style.color = Rgba::FromBytes(key.rgb >> 24, (key.rgb >> 16) & 0xff, (key.rgb >> 8) & 0xff);
        style.bold = key.bold;
        style.outline = key.outline;
        style.outlineColor = Rgba::FromBytes(key.outlineColor >> 24, (key.outlineColor >> 16) & 0xff,
                                             (key.outlineColor >> 8) & 0xff, key.outlineColor & 0xff);
        style.align = key.align;
        SurfacePtr pixels = _text.Render(key.text, style);
        if (pixels && key.grey) Desaturate(pixels.get());
        OwnedTex t = pixels ? Upload(pixels.get()) : OwnedTex{};
        return t.image ? _texts.Insert(key, std::move(t), _frame) : Tex{};
    }

    DrawTarget& _target;
    TextRenderer _text;
    TextureCache<uint64_t> _sources{SIZE_MAX};
    TextureCache<FaceKey, FaceKeyHash> _faces{kFaceBudget};
    TextureCache<TextKey, TextKeyHash> _texts{kTextBudget};
    std::unordered_map<FaceKey, uint64_t, FaceKeyHash> _faceRequests;
    std::unordered_set<uint64_t> _failedUploads;
    std::vector<DrawItem> _items;
    std::optional<SDL_Rect> _clip;  // of the item being turned into calls
    std::vector<DrawOp> _ops, _lastOps;
    std::vector<std::unique_ptr<TargetImage>> _transients;
    uint64_t _serial = 0;
    Damage _damage;
    bool _hasBase = false;  // the target's base layer holds the first _baseCount calls of the frame
    size_t _baseCount = 0;
    std::array<size_t, 10> _recentHeads{};  // unchanged leading calls of the last frames since the base was dropped
    size_t _recentCount = 0;
    bool _drawn = false;
    SDL_Rect _lastScreen{};
    SDL_Color _lastBackground{};
    uint64_t _frame = 0;
    int _outW = 0, _outH = 0;
};

SceneRenderer::SceneRenderer(DrawTarget& target, const std::filesystem::path& regularFont,
                             const std::filesystem::path& boldFont)
    : _impl(std::make_unique<Impl>(target, regularFont, boldFont)) {}

SceneRenderer::~SceneRenderer() = default;

const SceneRenderer::Damage& SceneRenderer::Render(const Node& worldRoot, const GameCamera& cam, const Node& uiRoot,
                                                   const UICamera& ui, Rgba clearColor, Target target) {
    return _impl->Render(worldRoot, cam, uiRoot, ui, clearColor, target);
}

SceneRenderer::CacheStats SceneRenderer::Stats() const { return _impl->Stats(); }

void SceneRenderer::SetSpriteFontResolver(SpriteFontResolver resolver) {
    _impl->SetSpriteFontResolver(std::move(resolver));
}

}  // namespace pm
