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

#if defined(__SSE2__)
namespace {

// Lerp on 16-bit lanes: every product and their sum stays below 65536, so the result matches it exactly.
inline __m128i Lerp16(__m128i a, __m128i b, __m128i f) {
    __m128i g = _mm_sub_epi16(_mm_set1_epi16(256), f);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, g), _mm_mullo_epi16(b, f)), 8);
}

// The fractions of four 16.16 coordinates, each spread over the 16-bit lanes of its pixel: samples 0 and 1
// in `lo`, 2 and 3 in `hi`.
inline void Weights4(__m128i coords, __m128i& lo, __m128i& hi) {
    __m128i w = _mm_and_si128(_mm_srli_epi32(coords, 8), _mm_set1_epi32(0xff));
    w = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    lo = _mm_unpacklo_epi32(w, w);
    hi = _mm_unpackhi_epi32(w, w);
}

// Four bilinear samples from their taps (top-left, top-right, bottom-left, bottom-right of each).
inline __m128i Bilinear4(__m128i tl, __m128i tr, __m128i bl, __m128i br, __m128i u, __m128i v) {
    const __m128i zero = _mm_setzero_si128();
    __m128i wxLo, wxHi, wyLo, wyHi;
    Weights4(u, wxLo, wxHi);
    Weights4(v, wyLo, wyHi);
    __m128i lo = Lerp16(Lerp16(_mm_unpacklo_epi8(tl, zero), _mm_unpacklo_epi8(tr, zero), wxLo),
                        Lerp16(_mm_unpacklo_epi8(bl, zero), _mm_unpacklo_epi8(br, zero), wxLo), wyLo);
    __m128i hi = Lerp16(Lerp16(_mm_unpackhi_epi8(tl, zero), _mm_unpackhi_epi8(tr, zero), wxHi),
                        Lerp16(_mm_unpackhi_epi8(bl, zero), _mm_unpackhi_epi8(br, zero), wxHi), wyHi);
    return _mm_packus_epi16(lo, hi);
}

inline __m128i Set4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return _mm_setr_epi32(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d));
}

inline __m128i Steps4(int32_t start, int32_t step) {
    return _mm_setr_epi32(start, start + step, start + 2 * step, start + 3 * step);
}

}  // namespace
#endif

void SampleRowPlain(const SampleLine& line, uint32_t* out, int n) {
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

void SampleRow(const SampleLine& line, uint32_t* out, int n) {
#if defined(__SSE2__)
    const SampleLine l = line;
    int32_t u = l.u, v = l.v;
    int i = 0;
    auto column = [&](int32_t at) { return std::clamp(at >> 16, l.x0, l.x1 - 1); };
    auto columnAfter = [&](int32_t at) { return std::clamp((at >> 16) + 1, l.x0, l.x1 - 1); };
    auto row = [&](int32_t at, int next) {
        return l.pixels + static_cast<ptrdiff_t>(std::clamp((at >> 16) + next, l.y0, l.y1 - 1)) * l.stride;
    };
    if (l.dv == 0) {
        const uint32_t* top = row(v, 0);
        const uint32_t* bottom = row(v, 1);
        const __m128i vs = _mm_set1_epi32(v);
        for (; i + 4 <= n; i += 4, u += 4 * l.du) {
            int a[4], b[4];
            for (int k = 0; k < 4; ++k) {
                a[k] = column(u + k * l.du);
                b[k] = columnAfter(u + k * l.du);
            }
            __m128i r = Bilinear4(Set4(top[a[0]], top[a[1]], top[a[2]], top[a[3]]),
                                  Set4(top[b[0]], top[b[1]], top[b[2]], top[b[3]]),
                                  Set4(bottom[a[0]], bottom[a[1]], bottom[a[2]], bottom[a[3]]),
                                  Set4(bottom[b[0]], bottom[b[1]], bottom[b[2]], bottom[b[3]]), Steps4(u, l.du), vs);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
        }
    } else {
        for (; i + 4 <= n; i += 4, u += 4 * l.du, v += 4 * l.dv) {
            uint32_t tl[4], tr[4], bl[4], br[4];
            for (int k = 0; k < 4; ++k) {
                int32_t uk = u + k * l.du, vk = v + k * l.dv;
                int a = column(uk), b = columnAfter(uk);
                const uint32_t* top = row(vk, 0);
                const uint32_t* bottom = row(vk, 1);
                tl[k] = top[a];
                tr[k] = top[b];
                bl[k] = bottom[a];
                br[k] = bottom[b];
            }
            auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
            __m128i r = Bilinear4(load(tl), load(tr), load(bl), load(br), Steps4(u, l.du), Steps4(v, l.dv));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
        }
    }
    SampleLine rest = l;
    rest.u = u;
    rest.v = v;
    SampleRowPlain(rest, out + i, n - i);
#else
    SampleRowPlain(line, out, n);
#endif
}

}  // namespace pm::canvas
