/*
 * Supplies the one-pixel-at-a-time row loops and decides which set of row loops the canvas draws
 * with. The plain loops apply the header's inline formulas pixel by pixel, so they fix the bytes
 * the vector sets have to match. ActiveKernels asks ActiveKernelSet, which runs Choose once: a
 * usable set named in the environment wins, otherwise Widest takes the first set for which
 * KernelsOf returns loops. Both answers sit in function-local statics, so changing the variable
 * after first use has no effect.
 */
#include "engine/platform/CanvasKernels.h"

#include "engine/core/Log.h"
#include "engine/platform/CanvasKernelSets.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace pm::canvas {

// The colour factors take in the alpha because the pixels they multiply are premultiplied: fading
// a pixel must lower its colours too. White at alpha 128 gives 128 for all four.
Modulation ModulationOf(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {Mul255(r, a), Mul255(g, a), Mul255(b, a), a};
}

uint32_t Premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t{a} << 24 | Mul255(r, a) << 16 | Mul255(g, a) << 8 | Mul255(b, a);
}

void Unpremultiply(uint32_t p, uint8_t out[4]) {
    uint32_t a = p >> 24;
    uint32_t c[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
    // Alpha 0 would divide by zero, so it gives black. Adding a / 2 rounds to nearest: 64 under
    // alpha 128 becomes (16320 + 64) / 128 = 128. The cap catches a channel above its alpha.
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(a == 0 ? 0 : a == 255 ? c[i] : std::min(255u, (c[i] * 255 + a / 2) / a));
    out[3] = static_cast<uint8_t>(a);
}

void SampleRowPlain(const SampleLine& line, uint32_t* out, int n) {
    const SampleLine l = line;
    int32_t u = l.u, v = l.v;
    if (l.dv == 0) {
        // Straight along a row of the image (no turn): the two source rows are the same for every sample.
        int iy = v >> 16;
        // The top eight bits of the fraction: v = 0x18000 gives row 1 and weight 128.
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

namespace {

void FillRowPlain(uint32_t* d, int n, uint32_t color) { std::fill(d, d + n, color); }

void BlendFillRowPlain(uint32_t* __restrict d, int n, uint32_t color) {
    // In a premultiplied colour no channel exceeds the alpha, and the scaled destination is at
    // most 255 - alpha, so the sum never carries into the next channel.
    uint32_t keep = 255 - (color >> 24);
    for (int i = 0; i < n; ++i) d[i] = color + ScalePixel(d[i], keep);
}

void BlendRowPlain(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
    for (int i = 0; i < n; ++i) d[i] = Over(s[i], d[i]);
}

void BlendModulatedRowPlain(uint32_t* __restrict d, const uint32_t* __restrict s, int n, const Modulation& m) {
    const Modulation k = m;
    for (int i = 0; i < n; ++i) d[i] = Over(Modulate(s[i], k), d[i]);
}

void ModulatedRowPlain(uint32_t* __restrict d, const uint32_t* __restrict s, int n, const Modulation& m) {
    const Modulation k = m;
    for (int i = 0; i < n; ++i) d[i] = Modulate(s[i], k);
}

// Filled by position: fillRow and blendFillRow share one type, as do blendModulatedRow and
// modulatedRow, so swapped entries would still compile.
constexpr RowKernels kPlain{FillRowPlain,      BlendFillRowPlain, BlendRowPlain,
                            BlendModulatedRowPlain, ModulatedRowPlain, SampleRowPlain};

bool RunsAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

KernelSet Widest() {
    if (KernelsOf(KernelSet::Avx2)) return KernelSet::Avx2;
    if (KernelsOf(KernelSet::Sse2)) return KernelSet::Sse2;
    return KernelSet::Plain;
}

KernelSet Choose() {
    const char* asked = std::getenv("PM_CANVAS_KERNELS");
    if (!asked || !*asked) return Widest();
    for (KernelSet set : {KernelSet::Plain, KernelSet::Sse2, KernelSet::Avx2}) {
        if (std::string_view(asked) != NameOf(set)) continue;
        // A known set that cannot run here ends the search and, like an unknown or differently
        // cased name, leads to the error and the widest set.
        if (!KernelsOf(set)) break;
        Log::Info("canvas row loops: {}, as PM_CANVAS_KERNELS asks", NameOf(set));
        return set;
    }
    KernelSet widest = Widest();
    Log::Error("PM_CANVAS_KERNELS={:.32} is not a set this processor runs (plain, sse2 or avx2); using {}", asked,
               NameOf(widest));
    return widest;
}

}  // namespace


const char* NameOf(KernelSet set) {
    switch (set) {
        case KernelSet::Plain: return "plain";
        case KernelSet::Sse2: return "sse2";
        case KernelSet::Avx2: return "avx2";
    }
    return "?";
}

const RowKernels* KernelsOf(KernelSet set) {
    switch (set) {
        case KernelSet::Plain: return &kPlain;
        case KernelSet::Sse2: return Sse2RowKernels();
        case KernelSet::Avx2: return RunsAvx2() ? Avx2RowKernels() : nullptr;
    }
    return nullptr;
}

KernelSet ActiveKernelSet() {
    static const KernelSet chosen = Choose();
    return chosen;
}

const RowKernels& ActiveKernels() {
    // Choose returns only Plain or a set whose loops KernelsOf has just found, so this pointer is
    // never null.
    static const RowKernels& active = *KernelsOf(ActiveKernelSet());
    return active;
}

}  // namespace pm::canvas
