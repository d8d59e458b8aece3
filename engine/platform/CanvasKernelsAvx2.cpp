// The row loops eight pixels at a time, in 16-bit lanes, with the rounding of the one-pixel formulas. Only
// these functions are built for AVX2 (the rest of the program runs on any x86-64), so each carries the
// target attribute; a row's last few pixels go through masked loads and stores.
#include "engine/platform/CanvasKernelSets.h"

#include <algorithm>
#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define PM_AVX2 __attribute__((target("avx2")))

namespace pm::canvas {
namespace {

// Lanes [0, count) set, count 0..8.
PM_AVX2 inline __m256i FirstLanes(int count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

PM_AVX2 inline __m256i Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
PM_AVX2 inline void Store(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
PM_AVX2 inline __m256i LoadSome(const uint32_t* p, __m256i lanes) {
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), lanes);
}
PM_AVX2 inline void StoreSome(uint32_t* p, __m256i lanes, __m256i v) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), lanes, v);
}

// (v + 128) / 255 rounded as Mul255 does: for every 16-bit w, (w + (w >> 8)) >> 8 equals (w * 257) >> 16.
PM_AVX2 inline __m256i Div255(__m256i v) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Each pixel's channels times 16-bit factors / 255. Unpacking works within each 128-bit half: `lo` holds
// the factors of pixels 0, 1, 4 and 5, `hi` those of 2, 3, 6 and 7, and the pack puts them back in order.
PM_AVX2 inline __m256i Scale8(__m256i p, __m256i lo, __m256i hi) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i a = Div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), lo));
    __m256i b = Div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), hi));
    return _mm256_packus_epi16(a, b);
}

PM_AVX2 inline __m256i Over8(__m256i s, __m256i d) {
    // Each pixel's alpha spread over the four 16-bit lanes of its channels, then 255 minus it.
    const __m256i spreadLo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,  //
                                              3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i spreadHi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,  //
                                              11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    const __m256i full = _mm256_set1_epi16(255);
    __m256i lo = _mm256_xor_si256(_mm256_shuffle_epi8(s, spreadLo), full);
    __m256i hi = _mm256_xor_si256(_mm256_shuffle_epi8(s, spreadHi), full);
    return _mm256_add_epi8(s, Scale8(d, lo, hi));
}

PM_AVX2 inline __m256i Alpha() { return _mm256_set1_epi32(static_cast<int>(0xff000000u)); }
PM_AVX2 inline bool AllClear(__m256i p) { return _mm256_testz_si256(p, Alpha()); }
PM_AVX2 inline bool AllOpaque(__m256i p) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(p, Alpha()), Alpha())) == -1;
}

// A modulation's factors for the pixels of one 128-bit half; bytes in memory are B, G, R, A.
PM_AVX2 inline __m256i Factors(const Modulation& k) {
    auto b = static_cast<short>(k.b), g = static_cast<short>(k.g), r = static_cast<short>(k.r),
         a = static_cast<short>(k.a);
    return _mm256_setr_epi16(b, g, r, a, b, g, r, a, b, g, r, a, b, g, r, a);
}

PM_AVX2 void FillRowAvx2(uint32_t* d, int n, uint32_t color) {
    const __m256i c = _mm256_set1_epi32(static_cast<int>(color));
    int i = 0;
    for (; i + 8 <= n; i += 8) Store(d + i, c);
    if (i < n) StoreSome(d + i, FirstLanes(n - i), c);
}

PM_AVX2 void BlendFillRowAvx2(uint32_t* __restrict d, int n, uint32_t color) {
    const __m256i s = _mm256_set1_epi32(static_cast<int>(color));
    const __m256i k = _mm256_set1_epi16(static_cast<short>(255 - (color >> 24)));
    int i = 0;
    for (; i + 8 <= n; i += 8) Store(d + i, _mm256_add_epi8(s, Scale8(Load(d + i), k, k)));
    if (i < n) {
        __m256i lanes = FirstLanes(n - i);
        StoreSome(d + i, lanes, _mm256_add_epi8(s, Scale8(LoadSome(d + i, lanes), k, k)));
    }
}

PM_AVX2 void BlendRowAvx2(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i src = Load(s + i);
        // Wholly transparent pixels leave the frame as it is; wholly opaque ones replace it.
        if (AllClear(src)) continue;
        Store(d + i, AllOpaque(src) ? src : Over8(src, Load(d + i)));
    }
    if (i < n) {
        __m256i lanes = FirstLanes(n - i);
        __m256i src = LoadSome(s + i, lanes);
        if (!AllClear(src)) StoreSome(d + i, lanes, Over8(src, LoadSome(d + i, lanes)));
    }
}

PM_AVX2 void BlendModulatedRowAvx2(uint32_t* __restrict d, const uint32_t* __restrict s, int n, const Modulation& m) {
    const __m256i factors = Factors(m);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i src = Scale8(Load(s + i), factors, factors);
        if (AllClear(src)) continue;
        Store(d + i, AllOpaque(src) ? src : Over8(src, Load(d + i)));
    }
    if (i < n) {
        __m256i lanes = FirstLanes(n - i);
        __m256i src = Scale8(LoadSome(s + i, lanes), factors, factors);
        if (!AllClear(src)) StoreSome(d + i, lanes, Over8(src, LoadSome(d + i, lanes)));
    }
}

PM_AVX2 void ModulatedRowAvx2(uint32_t* __restrict d, const uint32_t* __restrict s, int n, const Modulation& m) {
    const __m256i factors = Factors(m);
    int i = 0;
    for (; i + 8 <= n; i += 8) Store(d + i, Scale8(Load(s + i), factors, factors));
    if (i < n) {
        __m256i lanes = FirstLanes(n - i);
        StoreSome(d + i, lanes, Scale8(LoadSome(s + i, lanes), factors, factors));
    }
}

// Lerp on 16-bit lanes: every product and their sum stays below 65536, so the result matches it exactly.
PM_AVX2 inline __m256i Lerp16(__m256i a, __m256i b, __m256i f) {
    __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, f)), 8);
}

// The fractions of eight 16.16 coordinates, each spread over the 16-bit lanes of its pixel, in the order
// Scale8 unpacks pixels.
PM_AVX2 inline void Weights8(__m256i coords, __m256i& lo, __m256i& hi) {
    __m256i w = _mm256_and_si256(_mm256_srli_epi32(coords, 8), _mm256_set1_epi32(0xff));
    w = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    lo = _mm256_unpacklo_epi32(w, w);
    hi = _mm256_unpackhi_epi32(w, w);
}

// Eight bilinear samples from their taps (top-left, top-right, bottom-left, bottom-right of each).
PM_AVX2 inline __m256i Bilinear8(__m256i tl, __m256i tr, __m256i bl, __m256i br, __m256i u, __m256i v) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i wxLo, wxHi, wyLo, wyHi;
    Weights8(u, wxLo, wxHi);
    Weights8(v, wyLo, wyHi);
    __m256i lo = Lerp16(Lerp16(_mm256_unpacklo_epi8(tl, zero), _mm256_unpacklo_epi8(tr, zero), wxLo),
                        Lerp16(_mm256_unpacklo_epi8(bl, zero), _mm256_unpacklo_epi8(br, zero), wxLo), wyLo);
    __m256i hi = Lerp16(Lerp16(_mm256_unpackhi_epi8(tl, zero), _mm256_unpackhi_epi8(tr, zero), wxHi),
                        Lerp16(_mm256_unpackhi_epi8(bl, zero), _mm256_unpackhi_epi8(br, zero), wxHi), wyHi);
    return _mm256_packus_epi16(lo, hi);
}

PM_AVX2 inline __m256i Clamp(__m256i v, __m256i lo, __m256i hi) {
    return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi);
}

// Eight pixels at the indices; one load each, which on some processors beats the gather instruction.
PM_AVX2 inline __m256i Gather(const uint32_t* base, __m256i at) {
    alignas(32) int i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), at);
    auto p = [&](int k) { return static_cast<int>(base[i[k]]); };
    return _mm256_setr_epi32(p(0), p(1), p(2), p(3), p(4), p(5), p(6), p(7));
}

// The rectangle a line samples, in every lane.
struct Bounds {
    const uint32_t* pixels;
    __m256i x0, xLast, y0, yLast, stride;
};

PM_AVX2 inline __m256i Sample8(const Bounds& r, __m256i us, __m256i vs) {
    const __m256i one = _mm256_set1_epi32(1);
    __m256i ix = _mm256_srai_epi32(us, 16), iy = _mm256_srai_epi32(vs, 16);
    __m256i a = Clamp(ix, r.x0, r.xLast), b = Clamp(_mm256_add_epi32(ix, one), r.x0, r.xLast);
    __m256i top = _mm256_mullo_epi32(Clamp(iy, r.y0, r.yLast), r.stride);
    __m256i bottom = _mm256_mullo_epi32(Clamp(_mm256_add_epi32(iy, one), r.y0, r.yLast), r.stride);
    return Bilinear8(Gather(r.pixels, _mm256_add_epi32(top, a)), Gather(r.pixels, _mm256_add_epi32(top, b)),
                     Gather(r.pixels, _mm256_add_epi32(bottom, a)), Gather(r.pixels, _mm256_add_epi32(bottom, b)), us,
                     vs);
}

PM_AVX2 inline int Least(__m256i v) {
    v = _mm256_min_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm256_cvtsi256_si32(v);
}

PM_AVX2 inline int Greatest(__m256i v) {
    v = _mm256_max_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_max_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm256_max_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm256_cvtsi256_si32(v);
}

// Eight samples along one pair of image rows. When the eight left taps lie within eight neighbouring
// columns, none of them clamped, their pixels are picked out of two loads of each row instead of one load
// per tap: what an image drawn at about its own size or larger does.
PM_AVX2 inline __m256i SampleAlong8(const Bounds& r, const uint32_t* top, const uint32_t* bottom, __m256i us,
                                    __m256i vs) {
    __m256i ix = _mm256_srai_epi32(us, 16);
    int lo = Least(ix), hi = Greatest(ix);
    const int x0 = _mm256_cvtsi256_si32(r.x0), xLast = _mm256_cvtsi256_si32(r.xLast);
    if (lo < x0 || hi - lo > 7 || lo > xLast - 8) return Sample8(r, us, vs);
    __m256i at = _mm256_sub_epi32(ix, _mm256_set1_epi32(lo));
    auto pick = [&](const uint32_t* p) PM_AVX2 { return _mm256_permutevar8x32_epi32(Load(p), at); };
    return Bilinear8(pick(top + lo), pick(top + lo + 1), pick(bottom + lo), pick(bottom + lo + 1), us, vs);
}

// Every tap is clamped into the rectangle, so a last block past the row's end reads only the image; its
// extra samples are not stored.
PM_AVX2 void SampleRowAvx2(const SampleLine& line, uint32_t* out, int n) {
    const SampleLine l = line;
    const Bounds r{l.pixels,
                   _mm256_set1_epi32(l.x0),
                   _mm256_set1_epi32(l.x1 - 1),
                   _mm256_set1_epi32(l.y0),
                   _mm256_set1_epi32(l.y1 - 1),
                   _mm256_set1_epi32(l.stride)};
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32(l.u), _mm256_mullo_epi32(steps, _mm256_set1_epi32(l.du)));
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(l.v), _mm256_mullo_epi32(steps, _mm256_set1_epi32(l.dv)));
    const __m256i du8 = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(l.du) * 8u));
    const __m256i dv8 = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(l.dv) * 8u));
    int i = 0;
    if (l.dv == 0) {
        // Straight along a row of the image (no turn): the two source rows are the same for every sample.
        auto row = [&](int next) {
            return l.pixels + static_cast<ptrdiff_t>(std::clamp((l.v >> 16) + next, l.y0, l.y1 - 1)) * l.stride;
        };
        const uint32_t *top = row(0), *bottom = row(1);
        for (; i + 8 <= n; i += 8) {
            Store(out + i, SampleAlong8(r, top, bottom, us, vs));
            us = _mm256_add_epi32(us, du8);
        }
        if (i < n) StoreSome(out + i, FirstLanes(n - i), Sample8(r, us, vs));
        return;
    }
    for (; i + 8 <= n; i += 8) {
        Store(out + i, Sample8(r, us, vs));
        us = _mm256_add_epi32(us, du8);
        vs = _mm256_add_epi32(vs, dv8);
    }
    if (i < n) StoreSome(out + i, FirstLanes(n - i), Sample8(r, us, vs));
}

constexpr RowKernels kAvx2{FillRowAvx2,           BlendFillRowAvx2, BlendRowAvx2,
                           BlendModulatedRowAvx2, ModulatedRowAvx2, SampleRowAvx2};

}  // namespace

const RowKernels* Avx2RowKernels() { return &kAvx2; }

}  // namespace pm::canvas

#else

namespace pm::canvas {
const RowKernels* Avx2RowKernels() { return nullptr; }
}  // namespace pm::canvas

#endif
