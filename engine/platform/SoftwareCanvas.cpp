#include "engine/platform/SoftwareCanvas.h"

#include "engine/platform/CanvasKernels.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace pm {
namespace {

using canvas::Modulation;

class CanvasImage final : public TargetImage {
public:
    CanvasImage(int w, int h, bool opaque, SDL_Rect solidRect, std::vector<uint32_t> pixels,
                std::vector<std::pair<int, int>> solid)
        : TargetImage(w, h, opaque, solidRect), pixels(std::move(pixels)), solid(std::move(solid)) {}
    const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * Width(); }
    std::vector<uint32_t> pixels;
    // Per row, the longest run [first, last) of opaque pixels: copied, not blended.
    std::vector<std::pair<int, int>> solid;
};

// The longest run of opaque pixels in a row.
std::pair<int, int> SolidRun(const uint32_t* row, int w) {
    std::pair<int, int> best{0, 0};
    for (int x = 0; x < w;) {
        if (row[x] >> 24 != 255) {
            ++x;
            continue;
        }
        int start = x;
        while (x < w && row[x] >> 24 == 255) ++x;
        if (x - start > best.second - best.first) best = {start, x};
    }
    return best;
}

const CanvasImage& Pixels(const TargetImage& image) { return static_cast<const CanvasImage&>(image); }

// A large rectangle inside the rows' opaque runs: a band grown from the middle row one row at a time, on
// the side that narrows it less, the widest-by-tallest band met on the way.
SDL_Rect SolidRectOf(const std::vector<std::pair<int, int>>& runs) {
    int h = static_cast<int>(runs.size());
    if (h == 0) return {};
    int top = h / 2, bottom = top + 1;
    int lo = runs[static_cast<size_t>(top)].first, hi = runs[static_cast<size_t>(top)].second;
    SDL_Rect best{};
    while (hi > lo) {
        if (int64_t{hi - lo} * (bottom - top) > int64_t{best.w} * best.h) best = {lo, top, hi - lo, bottom - top};
        auto narrowed = [&](int row) {
            auto [f, l] = runs[static_cast<size_t>(row)];
            return std::min(hi, l) - std::max(lo, f);
        };
        constexpr int kNoRow = std::numeric_limits<int>::min();
        int up = top > 0 ? narrowed(top - 1) : kNoRow, down = bottom < h ? narrowed(bottom) : kNoRow;
        if (up == kNoRow && down == kNoRow) break;
        auto [f, l] = up >= down ? runs[static_cast<size_t>(--top)] : runs[static_cast<size_t>(bottom++)];
        lo = std::max(lo, f);
        hi = std::min(hi, l);
    }
    return best;
}

// An image of premultiplied pixels, with its opaque runs found.
std::unique_ptr<CanvasImage> ImageOf(int w, int h, std::vector<uint32_t> pixels) {
    std::vector<std::pair<int, int>> solid(static_cast<size_t>(h));
    bool opaque = true;
    for (int y = 0; y < h; ++y) {
        solid[static_cast<size_t>(y)] = SolidRun(pixels.data() + static_cast<size_t>(y) * w, w);
        opaque = opaque && solid[static_cast<size_t>(y)] == std::pair{0, w};
    }
    SDL_Rect solidRect = opaque ? SDL_Rect{0, 0, w, h} : SolidRectOf(solid);
    return std::make_unique<CanvasImage>(w, h, opaque, solidRect, std::move(pixels), std::move(solid));
}

// The luminance (Rec. 601 weights) of each pixel in its colour channels: being linear, that of a
// premultiplied colour is the premultiplied luminance, and never above the alpha.
void GreyRow(uint32_t* row, int n) {
    for (int x = 0; x < n; ++x) {
        uint32_t p = row[x];
        uint32_t grey = (77u * ((p >> 16) & 0xff) + 150u * ((p >> 8) & 0xff) + 29u * (p & 0xff) + 128u) >> 8;
        row[x] = (p & 0xff000000u) | grey << 16 | grey << 8 | grey;
    }
}

// Whether `inner` lies wholly inside a `w` x `h` rectangle at the origin.
bool Inside(const SDL_Rect& inner, int w, int h) {
    return inner.x >= 0 && inner.y >= 0 && inner.w > 0 && inner.h > 0 && inner.w <= w - inner.x &&
           inner.h <= h - inner.y;
}

// One piece of a face: `from` (inside the image) stretched over `to` (inside the face), texel centres on
// texel centres, taps beyond the piece repeating its edge.
void StretchPiece(const CanvasImage& img, const SDL_Rect& from, uint32_t* face, int faceWidth, const SDL_Rect& to) {
    if (from.w == to.w && from.h == to.h) {
        for (int y = 0; y < to.h; ++y)
            std::copy_n(img.Row(from.y + y) + from.x, to.w, face + static_cast<size_t>(to.y + y) * faceWidth + to.x);
        return;
    }
    // 16.16 steps, and the first sample half a step in from the piece's corner.
    auto step = [](int source, int drawn) { return static_cast<int32_t>((int64_t{source} << 16) / drawn); };
    auto start = [](int origin, int source, int drawn) {
        return static_cast<int32_t>((int64_t{origin} << 16) + (int64_t{source} << 15) / drawn - 32768);
    };
    canvas::SampleLine line{img.pixels.data(), img.Width(), from.x, from.y, from.x + from.w, from.y + from.h,
                            start(from.x, from.w, to.w), 0, step(from.w, to.w), 0};
    int32_t v = start(from.y, from.h, to.h), dv = step(from.h, to.h);
    for (int y = 0; y < to.h; ++y, v += dv) {
        line.v = v;
        canvas::SampleRow(line, face + static_cast<size_t>(to.y + y) * faceWidth + to.x, to.w);
    }
}

// In 64 bits, so that rectangles near the ends of int still meet correctly.
bool Intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
    int64_t l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    int64_t r = std::min(int64_t{a.x} + a.w, int64_t{b.x} + b.w);
    int64_t bottom = std::min(int64_t{a.y} + a.h, int64_t{b.y} + b.h);
    if (r <= l || bottom <= t) {
        out = {0, 0, 0, 0};
        return false;
    }
    out = {static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(bottom - t)};
    return true;
}

bool White(SDL_Color c) { return (c.r & c.g & c.b) == 255; }

// The pixels a float box touches inside the clip; false when none (or the box is not finite).
bool PixelBox(float left, float top, float right, float bottom, const SDL_Rect& clip, SDL_Rect& out) {
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) return false;
    auto within = [](float v, int min, int max) {
        return static_cast<int>(std::clamp(v, static_cast<float>(min), static_cast<float>(max)));
    };
    int l = within(std::floor(left), clip.x, clip.x + clip.w), t = within(std::floor(top), clip.y, clip.y + clip.h);
    int r = within(std::ceil(right), clip.x, clip.x + clip.w), b = within(std::ceil(bottom), clip.y, clip.y + clip.h);
    out = {l, t, r - l, b - t};
    return r > l && b > t;
}

// The pixels i in [0, n) of a row whose local position (x + dx * i, y + dy * i) lies in [0, w) x [0, h):
// [first, last], empty when first > last. Each coordinate is a rounded product and sum, monotonic in i, so
// the pixels inside are one run; its ends are estimated, then settled by the test itself. Where the estimate
// finds no pixel inside, the whole row is searched.
std::pair<int, int> InsideRun(float x, float y, float dx, float dy, float w, float h, int n) {
    auto inside = [&](int i) {
        float ax = x + dx * static_cast<float>(i), ay = y + dy * static_cast<float>(i);
        return !(ax < 0 || ay < 0 || ax >= w || ay >= h);
    };
    // Where start + step * i lies in [0, size), widened a little, in [lo, hi].
    double lo = 0, hi = n - 1;
    auto narrow = [&](float start, float step, float size) {
        if (step == 0) {
            if (!(start >= 0 && start < size)) hi = -1;
            return;
        }
        double a = -static_cast<double>(start) / step, b = (static_cast<double>(size) - start) / step;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, std::floor(a) - 1);
        hi = std::min(hi, std::ceil(b) + 1);
    };
    narrow(x, dx, w);
    narrow(y, dy, h);
    int first = 0, last = -1;
    if (lo <= hi) {
        first = static_cast<int>(lo);
        last = static_cast<int>(hi);
        while (first <= last && !inside(first)) ++first;
    }
    if (first > last) {
        first = 0;
        last = n - 1;
        while (first <= last && !inside(first)) ++first;
        if (first > last) return {0, -1};
    }
    while (first > 0 && inside(first - 1)) --first;
    while (!inside(last)) --last;
    while (last + 1 < n && inside(last + 1)) ++last;
    return {first, last};
}

}  // namespace

SoftwareCanvas::SoftwareCanvas(int width, int height) : SoftwareCanvas(nullptr, width, height, 0) {}

SoftwareCanvas::SoftwareCanvas(uint32_t* pixels, int width, int height, int pitch) : _width(width), _height(height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("a canvas needs a positive size");
    _clip = {0, 0, width, height};
    _targetArea = _clip;
    Bind(pixels, pitch);
}

void SoftwareCanvas::Bind(uint32_t* pixels, int pitch) {
    bool drawingFrame = _target == _frame;
    if (pixels) {
        if (pitch < _width * 4 || pitch % 4 != 0) throw std::invalid_argument("a canvas row does not fit its pitch");
        std::vector<uint32_t>().swap(_own);  // gives the memory back; assigning {} would keep it
        _frame = pixels;
        _stride = static_cast<size_t>(pitch) / 4;
    } else {
        if (_own.empty()) _own.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height), 0);
        _frame = _own.data();
        _stride = static_cast<size_t>(_width);
    }
    if (drawingFrame) {
        _target = _frame;
        _targetStride = _stride;
    }
}

std::unique_ptr<TargetImage> SoftwareCanvas::Upload(SDL_Surface* surface) {
    SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return nullptr;
    if (SDL_MUSTLOCK(rgba)) SDL_LockSurface(rgba);
    std::vector<uint32_t> pixels(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h));
    for (int y = 0; y < rgba->h; ++y) {
        const auto* from = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
        uint32_t* to = pixels.data() + static_cast<size_t>(y) * rgba->w;
        for (int x = 0; x < rgba->w; ++x, from += 4) {
            uint8_t a = from[3];
            uint32_t straight = uint32_t{a} << 24 | uint32_t{from[0]} << 16 | uint32_t{from[1]} << 8 | from[2];
            to[x] = a == 255 ? straight : a == 0 ? 0 : canvas::Premultiply(from[0], from[1], from[2], a);
        }
    }
    if (SDL_MUSTLOCK(rgba)) SDL_UnlockSurface(rgba);
    int w = rgba->w, h = rgba->h;
    if (rgba != surface) SDL_FreeSurface(rgba);
    return ImageOf(w, h, std::move(pixels));
}

std::unique_ptr<TargetImage> SoftwareCanvas::BakeFace(const TargetImage& source, const FaceRecipe& recipe) {
    const CanvasImage& img = Pixels(source);
    const int w = recipe.w, h = recipe.h;
    if (w <= 0 || h <= 0 || recipe.count < 1 || recipe.count > static_cast<int>(recipe.pieces.size())) return nullptr;
    for (int i = 0; i < recipe.count; ++i) {
        const FaceRecipe::Piece& piece = recipe.pieces[static_cast<size_t>(i)];
        if (!Inside(piece.from, img.Width(), img.Height()) || !Inside(piece.to, w, h)) return nullptr;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int i = 0; i < recipe.count; ++i) {
        const FaceRecipe::Piece& piece = recipe.pieces[static_cast<size_t>(i)];
        StretchPiece(img, piece.from, pixels.data(), w, piece.to);
    }
    SDL_Color t = recipe.tint;
    Modulation m = canvas::ModulationOf(t.r, t.g, t.b, t.a);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = pixels.data() + static_cast<size_t>(y) * w;
        if (!m.Identity())
            for (int x = 0; x < w; ++x) row[x] = canvas::Modulate(row[x], m);
        if (recipe.grey) GreyRow(row, w);
        if (recipe.flipX) std::reverse(row, row + w);
    }
    if (recipe.flipY) {
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(pixels.begin() + static_cast<ptrdiff_t>(y) * w,
                             pixels.begin() + static_cast<ptrdiff_t>(y + 1) * w,
                             pixels.begin() + static_cast<ptrdiff_t>(h - 1 - y) * w);
    }
    return ImageOf(w, h, std::move(pixels));
}

void SoftwareCanvas::SetClip(const SDL_Rect* clip) {
    SDL_Rect all = _targetArea;
    if (!clip) {
        _clip = all;
    } else if (!Intersect(*clip, all, _clip)) {
        _clip = {0, 0, 0, 0};
    }
}

void SoftwareCanvas::Fill(const SDL_Rect& rect, SDL_Color color, bool blend) {
    SDL_Rect r;
    if (!Intersect(rect, _clip, r)) return;
    uint32_t c = canvas::Premultiply(color.r, color.g, color.b, color.a);
    if (blend && color.a == 0) return;
    for (int y = r.y; y < r.y + r.h; ++y) {
        if (blend && color.a < 255) {
            canvas::BlendFillRow(TargetRow(y) + r.x, r.w, c);
        } else {
            canvas::FillRow(TargetRow(y) + r.x, r.w, c);
        }
    }
}

void SoftwareCanvas::Copy(const TargetImage& image, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color mod,
                          bool blend) {
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0 || (blend && mod.a == 0)) return;
    if (src.w != dst.w || src.h != dst.h) {
        CopyEx(image, src, {static_cast<float>(dst.x), static_cast<float>(dst.y), static_cast<float>(dst.w),
                            static_cast<float>(dst.h)},
               0, {0, 0}, SDL_FLIP_NONE, mod);
        return;
    }
    const CanvasImage& img = Pixels(image);
    SDL_Rect from;
    if (!Intersect(src, {0, 0, img.Width(), img.Height()}, from)) return;
    // 1:1: the part of the source inside the image and the clip.
    SDL_Rect to{dst.x + (from.x - src.x), dst.y + (from.y - src.y), from.w, from.h}, r;
    if (!Intersect(to, _clip, r)) return;
    int sx = from.x + (r.x - to.x), sy = from.y + (r.y - to.y);
    Modulation m = canvas::ModulationOf(mod.r, mod.g, mod.b, blend ? mod.a : 255);
    bool plain = White(mod) && (mod.a == 255 || !blend);
    bool straight = !blend || (img.Opaque() && mod.a == 255);
    for (int y = 0; y < r.h; ++y) {
        uint32_t* d = TargetRow(r.y + y) + r.x;
        const uint32_t* s = img.Row(sy + y) + sx;
        if (straight && plain) {
            std::copy_n(s, r.w, d);
        } else if (straight) {
            canvas::ModulatedRow(d, s, r.w, m);
        } else if (m.Identity()) {
            // Blended around the row's opaque run, which is copied.
            auto [first, last] = img.solid[static_cast<size_t>(sy + y)];
            int a = std::clamp(first - sx, 0, r.w), b = std::clamp(last - sx, a, r.w);
            canvas::BlendRow(d, s, a);
            std::copy(s + a, s + b, d + a);
            canvas::BlendRow(d + b, s + b, r.w - b);
        } else {
            canvas::BlendModulatedRow(d, s, r.w, m);
        }
    }
}

void SoftwareCanvas::CopyEx(const TargetImage& image, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                            SDL_FPoint center, SDL_RendererFlip flip, SDL_Color mod) {
    const CanvasImage& img = Pixels(image);
    SDL_Rect from;
    if (!Intersect(src, {0, 0, img.Width(), img.Height()}, from)) return;
    if (!(dst.w > 0) || !(dst.h > 0) || mod.a == 0) return;
    // Screen to the image's own axes: p -> (p - pivot) turned back by the angle, then back from the pivot.
    double rad = angle * std::numbers::pi / 180.0;
    auto cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
    float px = dst.x + center.x, py = dst.y + center.y;
    // Local position (in dst pixels from dst's corner) of screen point (x, y):
    //   lx = c*(x - px) + s*(y - py) + center.x,   ly = -s*(x - px) + c*(y - py) + center.y
    float kx = static_cast<float>(src.w) / dst.w, ky = static_cast<float>(src.h) / dst.h;
    bool flipH = (flip & SDL_FLIP_HORIZONTAL) != 0, flipV = (flip & SDL_FLIP_VERTICAL) != 0;
    // The screen box of the turned rectangle.
    float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (auto [lx, ly] : {std::pair{0.f, 0.f}, {dst.w, 0.f}, {0.f, dst.h}, {dst.w, dst.h}}) {
        float ox = lx - center.x, oy = ly - center.y;
        float x = px + ox * cs - oy * sn, y = py + ox * sn + oy * cs;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // Every sample is placed from the call's own pixel box, never from the clip, so that a region redrawn
    // alone gets the very pixels a whole redraw gets.
    constexpr int kFar = 1 << 24;
    SDL_Rect box, r;
    if (!PixelBox(left, top, right, bottom, {-kFar, -kFar, 2 * kFar, 2 * kFar}, box)) return;
    if (!Intersect(box, _clip, r)) return;
    Modulation m = canvas::ModulationOf(mod.r, mod.g, mod.b, mod.a);
    // Source position of a local position: u = src.x + (flipped lx) * kx, likewise v; both linear in x.
    float su = flipH ? -kx : kx, sv = flipV ? -ky : ky;
    float ou = src.x + (flipH ? dst.w * kx : 0.f), ov = src.y + (flipV ? dst.h * ky : 0.f);
    auto fixed = [](float f) { return static_cast<int32_t>(std::lround(f * 65536.f)); };
    canvas::SampleLine line{img.pixels.data(), img.Width(), from.x, from.y, from.x + from.w, from.y + from.h, 0, 0,
                            fixed(su * cs), fixed(-sv * sn)};
    _row.resize(static_cast<size_t>(r.w));
    int clipFirst = r.x - box.x, clipLast = clipFirst + r.w - 1;
    for (int y = r.y; y < r.y + r.h; ++y) {
        float cy = y + 0.5f - py;
        // The pixel centres of this row whose local position lies inside the rectangle: one run, as the
        // turned rectangle is convex.
        float fx = box.x + 0.5f - px;
        float lx = cs * fx + sn * cy + center.x, ly = -sn * fx + cs * cy + center.y;
        auto [first, last] = InsideRun(lx, ly, cs, -sn, dst.w, dst.h, box.w);
        if (first > last) continue;
        float ax = lx + cs * first, ay = ly - sn * first;
        // The run's first sample, then whole steps to where the clip lets it begin.
        int begin = std::max(first, clipFirst), end = std::min(last, clipLast);
        if (begin > end) continue;
        int64_t skip = begin - first;
        line.u = static_cast<int32_t>(fixed(ou + ax * su - 0.5f) + skip * line.du);
        line.v = static_cast<int32_t>(fixed(ov + ay * sv - 0.5f) + skip * line.dv);
        int n = end - begin + 1;
        canvas::SampleRow(line, _row.data(), n);
        uint32_t* d = TargetRow(y) + box.x + begin;
        if (m.Identity()) {
            canvas::BlendRow(d, _row.data(), n);
        } else {
            canvas::BlendModulatedRow(d, _row.data(), n, m);
        }
    }
}

void SoftwareCanvas::Geometry(const TargetImage* image, const SDL_Vertex* vertices, int count, const int* indices,
                              int indexCount) {
    auto at = [&](int i) -> const SDL_Vertex* {
        int k = indices ? indices[i] : i;
        return k >= 0 && k < count ? &vertices[k] : nullptr;
    };
    int n = indices ? indexCount : count;
    for (int i = 0; i + 2 < n; i += 3) {
        const SDL_Vertex *a = at(i), *b = at(i + 1), *c = at(i + 2);
        if (a && b && c) Triangle(image, *a, *b, *c);
    }
}

void SoftwareCanvas::Triangle(const TargetImage* image, const SDL_Vertex& va, const SDL_Vertex& vb,
                              const SDL_Vertex& vc) {
    const SDL_Vertex* v[3] = {&va, &vb, &vc};
    auto edge = [](const SDL_FPoint& a, const SDL_FPoint& b, float x, float y) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    float area = edge(v[0]->position, v[1]->position, v[2]->position.x, v[2]->position.y);
    if (area == 0) return;
    // Clockwise on screen (y down) from here on.
    if (area < 0) {
        std::swap(v[1], v[2]);
        area = -area;
    }
    float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (const SDL_Vertex* p : v) {
        left = std::min(left, p->position.x);
        right = std::max(right, p->position.x);
        top = std::min(top, p->position.y);
        bottom = std::max(bottom, p->position.y);
    }
    SDL_Rect r;
    if (!PixelBox(left, top, right, bottom, _clip, r)) return;
    // A pixel centre on an edge belongs to the triangle on the edge's top or left side only, so triangles
    // sharing an edge draw each of its pixels once.
    bool owns[3];
    for (int e = 0; e < 3; ++e) {
        const SDL_FPoint &a = v[(e + 1) % 3]->position, &b = v[(e + 2) % 3]->position;
        float dx = b.x - a.x, dy = b.y - a.y;
        owns[e] = dy < 0 || (dy == 0 && dx > 0);
    }
    const CanvasImage* img = image ? &Pixels(*image) : nullptr;
    for (int y = r.y; y < r.y + r.h; ++y) {
        float cy = y + 0.5f;
        uint32_t* d = TargetRow(y);
        for (int x = r.x; x < r.x + r.w; ++x) {
            float cx = x + 0.5f;
            float w[3];
            bool inside = true;
            for (int e = 0; e < 3 && inside; ++e) {
                w[e] = edge(v[(e + 1) % 3]->position, v[(e + 2) % 3]->position, cx, cy);
                inside = w[e] > 0 || (w[e] == 0 && owns[e]);
            }
            if (!inside) continue;
            float b0 = w[0] / area, b1 = w[1] / area, b2 = w[2] / area;
            auto mix = [&](auto get) {
                float value = b0 * get(*v[0]) + b1 * get(*v[1]) + b2 * get(*v[2]);
                return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.f, 255.f));
            };
            uint8_t cr = mix([](const SDL_Vertex& p) { return static_cast<float>(p.color.r); });
            uint8_t cg = mix([](const SDL_Vertex& p) { return static_cast<float>(p.color.g); });
            uint8_t cb = mix([](const SDL_Vertex& p) { return static_cast<float>(p.color.b); });
            uint8_t ca = mix([](const SDL_Vertex& p) { return static_cast<float>(p.color.a); });
            uint32_t s;
            if (img) {
                float u = b0 * v[0]->tex_coord.x + b1 * v[1]->tex_coord.x + b2 * v[2]->tex_coord.x;
                float t = b0 * v[0]->tex_coord.y + b1 * v[1]->tex_coord.y + b2 * v[2]->tex_coord.y;
                int tx = std::clamp(static_cast<int>(u * img->Width()), 0, img->Width() - 1);
                int ty = std::clamp(static_cast<int>(t * img->Height()), 0, img->Height() - 1);
                s = canvas::Modulate(img->Row(ty)[tx], canvas::ModulationOf(cr, cg, cb, ca));
            } else {
                s = canvas::Premultiply(cr, cg, cb, ca);
            }
            d[x] = canvas::Over(s, d[x]);
        }
    }
}

bool SoftwareCanvas::BeginBase(const SDL_Rect& area) {
    SDL_Rect r;
    if (!Intersect(area, {0, 0, _width, _height}, r)) return false;
    // Sized to the area alone, so a small one gives the rest of a larger layer back, and a larger one is
    // made after the old is let go, at its exact size (growing the vector would copy pixels about to be
    // drawn again, and could ask for twice the size). Assigning {} would keep the capacity.
    size_t size = static_cast<size_t>(r.w) * static_cast<size_t>(r.h);
    if (size > _base.capacity() || size < _base.size() / 2) {
        std::vector<uint32_t>().swap(_base);
        _base.reserve(size);
    }
    _base.resize(size);
    _baseArea = r;
    _target = _base.data();
    _targetStride = static_cast<size_t>(r.w);
    _targetArea = r;
    _clip = r;
    return true;
}

void SoftwareCanvas::EndBase() {
    _target = _frame;
    _targetStride = _stride;
    _targetArea = {0, 0, _width, _height};
    _clip = _targetArea;
}

void SoftwareCanvas::CopyBase(const SDL_Rect& rect) {
    SDL_Rect inClip, r;
    if (_base.empty() || !Intersect(rect, _clip, inClip) || !Intersect(inClip, _baseArea, r)) return;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const uint32_t* s = _base.data() + static_cast<size_t>(y - _baseArea.y) * static_cast<size_t>(_baseArea.w) +
                            (r.x - _baseArea.x);
        std::copy_n(s, r.w, TargetRow(y) + r.x);
    }
}

SDL_Color SoftwareCanvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return {0, 0, 0, 0};
    uint8_t c[4];
    canvas::Unpremultiply(Row(y)[x], c);
    return {c[0], c[1], c[2], c[3]};
}

}  // namespace pm
