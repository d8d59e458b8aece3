#include "engine/platform/CanvasKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
namespace {

// Four pixels at a time in 16-bit lanes, with the same rounding as ScalePixel and Over.
inline __m128i Div255(__m128i v) {
    v = _mm_add_epi16(v, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}

// Each pixel's channels times the 16-bit factors (two pixels' worth in `lo` and `hi`) / 255.
inline __m128i Scale4(__m128i p, __m128i lo, __m128i hi) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), lo));
    __m128i b = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), hi));
    return _mm_packus_epi16(a, b);
}

inline __m128i Over4(__m128i s, __m128i d) {
    // 255 - alpha, in both 16-bit halves of each pixel's 32 bits, then spread over its four channels.
    __m128i keep = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
    keep = _mm_or_si128(keep, _mm_slli_epi32(keep, 16));
    return _mm_add_epi8(s, Scale4(d, _mm_unpacklo_epi32(keep, keep), _mm_unpackhi_epi32(keep, keep)));
}

}  // namespace
#endif

void BlendFillRow(uint32_t* __restrict d, int n, uint32_t color) {
    uint32_t keep = 255 - (color >> 24);
    int i = 0;
#if defined(__SSE2__)
    const __m128i s = _mm_set1_epi32(static_cast<int>(color));
    const __m128i k = _mm_set1_epi16(static_cast<short>(keep));
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(at, _mm_add_epi8(s, Scale4(_mm_loadu_si128(at), k, k)));
    }
#endif
    for (; i < n; ++i) d[i] = color + ScalePixel(d[i], keep);
}

void BlendRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; i + 4 <= n; i += 4) {
        __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // Wholly transparent pixels leave the frame as it is; wholly opaque ones replace it.
        int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, alpha), alpha));
        if (opaque == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), src);
            continue;
        }
        int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, alpha), _mm_setzero_si128()));
        if (clear == 0xffff) continue;
        auto* at = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(at, Over4(src, _mm_loadu_si128(at)));
    }
#endif
    for (; i < n; ++i) d[i] = Over(s[i], d[i]);
}

void BlendModulatedRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n, const Modulation& m) {
    const Modulation k = m;
    int i = 0;
#if defined(__SSE2__)
    // Bytes in memory are B, G, R, A.
    const __m128i factors =
        _mm_setr_epi16(static_cast<short>(k.b), static_cast<short>(k.g), static_cast<short>(k.r),
                       static_cast<short>(k.a), static_cast<short>(k.b), static_cast<short>(k.g),
                       static_cast<short>(k.r), static_cast<short>(k.a));
    for (; i + 4 <= n; i += 4) {
        __m128i src = Scale4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), factors, factors);
        auto* at = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(at, Over4(src, _mm_loadu_si128(at)));
    }
#endif
    for (; i < n; ++i) d[i] = Over(Modulate(s[i], k), d[i]);
}

void ModulatedRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n, const Modulation& m) {
    const Modulation k = m;
    for (int i = 0; i < n; ++i) d[i] = Modulate(s[i], k);
}

void SampleRow(const SampleLine& line, uint32_t* out, int n) {
    const SampleLine l = line;
    int32_t u = l.u, v = l.v;
    if (l.dv == 0) {
        // Straight along a row of the image (no turn): the two source rows are the same for every sample.
        int iy = v >> 16;
        auto wy = static_cast<uint32_t>((v >> 8) & 0xff);
        const uint32_t* top = l.pixels + static_cast<ptrdiff_t>(std::clamp(iy, l.y0, l.y1 - 1)) * l.stride;
        const uint32_t* bottom = l.pixels + static_cast<ptrdiff_t>(std::clamp(iy + 1, l.y0, l.y1 - 1)) * l.stride;
        for (int i = 0; i < n; ++i, u += l.du) {
            int ix = u >> 16;
            auto wx = static_cast<uint32_t>((u >> 8) & 0xff);
            int ax = std::clamp(ix, l.x0, l.x1 - 1), bx = std::clamp(ix + 1, l.x0, l.x1 - 1);
            out[i] = Lerp(Lerp(top[ax], top[bx], wx), Lerp(bottom[ax], bottom[bx], wx), wy);
        }
        return;
    }
    for (int i = 0; i < n; ++i, u += l.du, v += l.dv) {
        int ix = u >> 16, iy = v >> 16;
        auto wx = static_cast<uint32_t>((u >> 8) & 0xff), wy = static_cast<uint32_t>((v >> 8) & 0xff);
        int ax = std::clamp(ix, l.x0, l.x1 - 1), bx = std::clamp(ix + 1, l.x0, l.x1 - 1);
        const uint32_t* top = l.pixels + static_cast<ptrdiff_t>(std::clamp(iy, l.y0, l.y1 - 1)) * l.stride;
        const uint32_t* bottom = l.pixels + static_cast<ptrdiff_t>(std::clamp(iy + 1, l.y0, l.y1 - 1)) * l.stride;
        out[i] = Lerp(Lerp(top[ax], top[bx], wx), Lerp(bottom[ax], bottom[bx], wx), wy);
    }
}

}  // namespace pm::canvas
