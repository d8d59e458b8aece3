// The row loops four pixels at a time, in 16-bit lanes, with the rounding of the one-pixel formulas.
#include "engine/platform/CanvasKernelSets.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace pm::canvas {
namespace {

// (v + 128) / 255 rounded as Mul255 does: for every 16-bit w, (w + (w >> 8)) >> 8 equals (w * 257) >> 16.
inline __m128i Div255(__m128i v) {
    // The largest product, 255 * 255 + 128 = 65153, still fits an unsigned 16-bit lane. Taking the
    // high half of the multiplication is the shift by 16: 255 * 128 gives 32768 after the
    // addition, and 32768 * 257 >> 16 = 128.
    return _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Each pixel's channels times the 16-bit factors (two pixels' worth in `lo` and `hi`) / 255.
inline __m128i Scale4(__m128i p, __m128i lo, __m128i hi) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), lo));
    __m128i b = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), hi));
    // The unpacks split the pixels into 0 and 1, then 2 and 3, and the pack joins them in that
    // order. Its saturation never acts, as each lane is at most 255.
    return _mm_packus_epi16(a, b);
}

inline __m128i Over4(__m128i s, __m128i d) {
    // 255 - alpha, in both 16-bit halves of each pixel's 32 bits, then spread over its four channels.
    __m128i keep = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
    keep = _mm_or_si128(keep, _mm_slli_epi32(keep, 16));
    // The addition wraps within each byte, where Over would carry into the next channel. The two
    // agree only while no channel exceeds its alpha: at alpha 200 the source adds at most 200 and
    // the scaled destination at most 55.
    return _mm_add_epi8(s, Scale4(d, _mm_unpacklo_epi32(keep, keep), _mm_unpackhi_epi32(keep, keep)));
}

// A modulation's factors for two pixels; bytes in memory are B, G, R, A.
inline __m128i Factors(const Modulation& k) {
    auto b = static_cast<short>(k.b), g = static_cast<short>(k.g), r = static_cast<short>(k.r),
         a = static_cast<short>(k.a);
    // The first argument lands in the lowest lane, so blue comes first to meet the lowest byte of
    // the unpacked pixel. Callers pass the same vector for both halves of Scale4.
    return _mm_setr_epi16(b, g, r, a, b, g, r, a);
}

void FillRowSse2(uint32_t* d, int n, uint32_t color) { std::fill(d, d + n, color); }

void BlendFillRowSse2(uint32_t* __restrict d, int n, uint32_t color) {
    uint32_t keep = 255 - (color >> 24);
    int i = 0;
    const __m128i s = _mm_set1_epi32(static_cast<int>(color));
    // One colour means one factor for every channel of every pixel, so this vector serves as both
    // halves.
    const __m128i k = _mm_set1_epi16(static_cast<short>(keep));
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(at, _mm_add_epi8(s, Scale4(_mm_loadu_si128(at), k, k)));
    }
    // Takes the last zero to three pixels with the scalar formula: for n = 10 the vector loop
    // covers eight and this one covers two.
    for (; i < n; ++i) d[i] = color + ScalePixel(d[i], keep);
}

void BlendRowSse2(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
    int i = 0;
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; i + 4 <= n; i += 4) {
        __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // Wholly transparent pixels leave the frame as it is; wholly opaque ones replace it.
        int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, alpha), alpha));
        // The mask has one bit per byte, so 0xffff means that all four pixels passed. A block with
        // mixed alphas fails both tests and is blended.
        if (opaque == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), src);
            continue;
        }
        int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, alpha), _mm_setzero_si128()));
        // Only alpha is tested. A pixel with alpha 0 but some colour would be skipped here yet
        // added by the loop for the last pixels, so the source must be premultiplied.
        if (clear == 0xffff) continue;
        auto* at = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(at, Over4(src, _mm_loadu_si128(at)));
    }
    for (; i < n; ++i) d[i] = Over(s[i], d[i]);
}

void BlendModulatedRowSse2(uint32_t* __restrict d, const uint32_t* __restrict s, int n, const Modulation& m) {
    const Modulation k = m;
    int i = 0;
    const __m128i factors = Factors(k);
    for (; i + 4 <= n; i += 4) {
        // Modulation is rounded to bytes before the blend, as Over(Modulate()) does; merging the
        // two multiplications would change the result. A source that ends up clear needs no
        // special case, since scaling the destination by 255 / 255 returns it unchanged.
        __m128i src = Scale4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), factors, factors);
        auto* at = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(at, Over4(src, _mm_loadu_si128(at)));
    }
    for (; i < n; ++i) d[i] = Over(Modulate(s[i], k), d[i]);
}

void ModulatedRowSse2(uint32_t* __restrict d, const uint32_t* __restrict s, int n, const Modulation& m) {
    const Modulation k = m;
    int i = 0;
    const __m128i factors = Factors(k);
    for (; i + 4 <= n; i += 4) {
        __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), Scale4(src, factors, factors));
    }
    for (; i < n; ++i) d[i] = Modulate(s[i], k);
}

// Lerp on 16-bit lanes: every product and their sum stays below 65536, so the result matches it exactly.
inline __m128i Lerp16(__m128i a, __m128i b, __m128i f) {
    __m128i g = _mm_sub_epi16(_mm_set1_epi16(256), f);
    // The shift must be a logical one, because sums above 32767 would look negative to an
    // arithmetic shift. Between 100 and 200 with f = 64: (100 * 192 + 200 * 64) >> 8 = 125. With f
    // = 0 the result is exactly a.
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, g), _mm_mullo_epi16(b, f)), 8);
}

// The fractions of four 16.16 coordinates, each spread over the 16-bit lanes of its pixel: samples 0 and 1
// in `lo`, 2 and 3 in `hi`.
inline void Weights4(__m128i coords, __m128i& lo, __m128i& hi) {
    __m128i w = _mm_and_si128(_mm_srli_epi32(coords, 8), _mm_set1_epi32(0xff));
    // Copies the weight into the upper 16 bits, so that repeating each 32-bit value below fills
    // all four channel lanes of a pixel.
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
    // Blends across first, then down, dropping the fraction after each step as SampleRowPlain
    // does. The other order could round differently and break the match between sets.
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

void SampleRowSse2(const SampleLine& line, uint32_t* out, int n) {
    const SampleLine l = line;
    int32_t u = l.u, v = l.v;
    int i = 0;
    // The shift rounds down, so coordinates left of the image give negative columns, which clamp
    // to x0. The rectangle must hold at least one column and one row, as std::clamp needs its low
    // bound no higher than its high one.
    auto column = [&](int32_t at) { return std::clamp(at >> 16, l.x0, l.x1 - 1); };
    // The 1 is added before clamping: at column -1 with x0 = 0 both taps become column 0, and at
    // the last column both stay on it, which repeats the edge.
    auto columnAfter = [&](int32_t at) { return std::clamp((at >> 16) + 1, l.x0, l.x1 - 1); };
    auto row = [&](int32_t at, int next) {
        return l.pixels + static_cast<ptrdiff_t>(std::clamp((at >> 16) + next, l.y0, l.y1 - 1)) * l.stride;
    };
    if (l.dv == 0) {
        const uint32_t* top = row(v, 0);
        const uint32_t* bottom = row(v, 1);
        const __m128i vs = _mm_set1_epi32(v);
        for (; i + 4 <= n; i += 4, u += 4 * l.du) {
            // The taps are fetched one by one, since SSE2 has no gather instruction; only the
            // blending runs on four samples at once.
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
                // On a turned line each sample can fall on a different pair of rows, so the row
                // pointers are worked out per sample.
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
    // Hands the remaining samples to the plain loop from where the blocks stopped: for n = 10, two
    // samples starting at l.u + 8 * l.du. A row shorter than four goes there whole. In the
    // straight case v has not moved, which is right because dv is 0.
    SampleLine rest = l;
    rest.u = u;
    rest.v = v;
    SampleRowPlain(rest, out + i, n - i);
}

constexpr RowKernels kSse2{FillRowSse2,           BlendFillRowSse2, BlendRowSse2,
                           BlendModulatedRowSse2, ModulatedRowSse2, SampleRowSse2};

}  // namespace

const RowKernels* Sse2RowKernels() { return &kSse2; }

}  // namespace pm::canvas

#else

namespace pm::canvas {
// KernelsOf passes this null on, so neither Widest nor Choose can select the set.
const RowKernels* Sse2RowKernels() { return nullptr; }
}  // namespace pm::canvas

#endif
