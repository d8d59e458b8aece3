#include "engine/platform/CanvasKernels.h"

#include <algorithm>
#include <cmath>

namespace pm::canvas {

Modulation ModulationOf(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {Mul255(r, a), Mul255(g, a), Mul255(b, a), a};
}

uint32_t Premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t{a} << 24 | Mul255(r, a) << 16 | Mul255(g, a) << 8 | Mul255(b, a);
}

void Unpremultiply(uint32_t p, uint8_t out[4]) {
    uint32_t a = p >> 24;
    uint32_t c[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(a == 0 ? 0 : a == 255 ? c[i] : std::min(255u, (c[i] * 255 + a / 2) / a));
    out[3] = static_cast<uint8_t>(a);
}

void FillRow(uint32_t* d, int n, uint32_t color) { std::fill(d, d + n, color); }

void BlendFillRow(uint32_t* __restrict d, int n, uint32_t color) {
    uint32_t keep = 255 - (color >> 24);
    for (int i = 0; i < n; ++i) d[i] = color + ScalePixel(d[i], keep);
}

void BlendRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
    for (int i = 0; i < n; ++i) d[i] = Over(s[i], d[i]);
}

void BlendModulatedRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n, const Modulation& m) {
    const Modulation k = m;
    for (int i = 0; i < n; ++i) d[i] = Over(Modulate(s[i], k), d[i]);
}

void ModulatedRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n, const Modulation& m) {
    const Modulation k = m;
    for (int i = 0; i < n; ++i) d[i] = Modulate(s[i], k);
}

namespace {

// Between two pixels by f / 256.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t g = 256 - f;
    uint32_t rb = (((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
    uint32_t ag = (((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f) & 0xff00ff00u;
    return rb | ag;
}

}  // namespace

uint32_t Bilinear(const uint32_t* pixels, int stride, int x0, int y0, int x1, int y1, float u, float v) {
    float tx = u - 0.5f, ty = v - 0.5f;
    float fx = std::floor(tx), fy = std::floor(ty);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    auto wx = static_cast<uint32_t>((tx - fx) * 256.f), wy = static_cast<uint32_t>((ty - fy) * 256.f);
    int ax = std::clamp(ix, x0, x1 - 1), bx = std::clamp(ix + 1, x0, x1 - 1);
    int ay = std::clamp(iy, y0, y1 - 1), by = std::clamp(iy + 1, y0, y1 - 1);
    const uint32_t* top = pixels + static_cast<ptrdiff_t>(ay) * stride;
    const uint32_t* bottom = pixels + static_cast<ptrdiff_t>(by) * stride;
    return Lerp(Lerp(top[ax], top[bx], wx), Lerp(bottom[ax], bottom[bx], wx), wy);
}

}  // namespace pm::canvas
