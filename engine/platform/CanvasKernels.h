#pragma once
// The canvas's per-row loops on premultiplied 0xAARRGGBB pixels.
#include <cstdint>

namespace pm::canvas {

// Per-channel multipliers of a colour-and-alpha modulation of premultiplied pixels, 0..255 each: the colour
// factors already include the alpha.
struct Modulation {
    uint32_t r = 255, g = 255, b = 255, a = 255;
    bool Identity() const { return (r & g & b & a) == 255; }
};
Modulation ModulationOf(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// x * y / 255, rounded, for bytes.
inline uint32_t Mul255(uint32_t x, uint32_t y) {
    uint32_t v = x * y + 128;
    return (v + (v >> 8)) >> 8;
}

// All four channels of a pixel times f / 255.
inline uint32_t ScalePixel(uint32_t p, uint32_t f) {
    uint32_t rb = (p & 0x00ff00ffu) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((p >> 8) & 0x00ff00ffu) * f + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// Source over destination.
inline uint32_t Over(uint32_t s, uint32_t d) { return s + ScalePixel(d, 255 - (s >> 24)); }

inline uint32_t Modulate(uint32_t p, const Modulation& m) {
    return Mul255(p >> 24, m.a) << 24 | Mul255((p >> 16) & 0xff, m.r) << 16 | Mul255((p >> 8) & 0xff, m.g) << 8 |
           Mul255(p & 0xff, m.b);
}

// Straight RGBA bytes to a premultiplied pixel, and back.
uint32_t Premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void Unpremultiply(uint32_t p, uint8_t out[4]);

// Between two pixels by f / 256.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t g = 256 - f;
    uint32_t rb = (((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
    uint32_t ag = (((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f) & 0xff00ff00u;
    return rb | ag;
}

// A row of bilinear samples along a line through an image. Coordinates are 16.16 fixed point in source
// pixels, measured from texel centres; taps outside the rectangle [x0, x1) x [y0, y1) repeat its edge.
struct SampleLine {
    const uint32_t* pixels;
    int stride;
    int x0, y0, x1, y1;
    int32_t u, v;    // at the first sample
    int32_t du, dv;  // per sample
};
// The same, one sample at a time: what the vector loops finish their rows with, and are checked against.
void SampleRowPlain(const SampleLine& line, uint32_t* out, int n);

// The row loops, in one set per instruction set. Every set gives the same bytes for premultiplied pixels
// (no channel above its alpha).
struct RowKernels {
    void (*fillRow)(uint32_t* d, int n, uint32_t color);
    void (*blendFillRow)(uint32_t* d, int n, uint32_t color);
    void (*blendRow)(uint32_t* d, const uint32_t* s, int n);
    void (*blendModulatedRow)(uint32_t* d, const uint32_t* s, int n, const Modulation& m);
    void (*modulatedRow)(uint32_t* d, const uint32_t* s, int n, const Modulation& m);
    void (*sampleRow)(const SampleLine& line, uint32_t* out, int n);
};
enum class KernelSet { Plain, Sse2, Avx2 };
const char* NameOf(KernelSet set);
// The set's loops, or null when this build or this processor cannot run them.
const RowKernels* KernelsOf(KernelSet set);
// The set the canvas draws with, chosen on first use: the widest this processor runs, unless the
// environment variable PM_CANVAS_KERNELS names another (plain, sse2 or avx2) to compare them.
KernelSet ActiveKernelSet();
const RowKernels& ActiveKernels();

inline void FillRow(uint32_t* d, int n, uint32_t color) { ActiveKernels().fillRow(d, n, color); }
inline void BlendFillRow(uint32_t* d, int n, uint32_t color) { ActiveKernels().blendFillRow(d, n, color); }
inline void BlendRow(uint32_t* d, const uint32_t* s, int n) { ActiveKernels().blendRow(d, s, n); }
inline void BlendModulatedRow(uint32_t* d, const uint32_t* s, int n, const Modulation& m) {
    ActiveKernels().blendModulatedRow(d, s, n, m);
}
inline void ModulatedRow(uint32_t* d, const uint32_t* s, int n, const Modulation& m) {
    ActiveKernels().modulatedRow(d, s, n, m);
}
inline void SampleRow(const SampleLine& line, uint32_t* out, int n) { ActiveKernels().sampleRow(line, out, n); }

}  // namespace pm::canvas
