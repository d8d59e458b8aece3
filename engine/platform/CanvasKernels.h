#pragma once
// The canvas's per-row loops on premultiplied 0xAARRGGBB pixels, written so that the compiler vectorises them.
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

void FillRow(uint32_t* d, int n, uint32_t color);
void BlendFillRow(uint32_t* d, int n, uint32_t color);
void BlendRow(uint32_t* d, const uint32_t* s, int n);
void BlendModulatedRow(uint32_t* d, const uint32_t* s, int n, const Modulation& m);
void ModulatedRow(uint32_t* d, const uint32_t* s, int n, const Modulation& m);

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
void SampleRow(const SampleLine& line, uint32_t* out, int n);
// The same, one sample at a time: what SampleRow falls back on, and checks it against.
void SampleRowPlain(const SampleLine& line, uint32_t* out, int n);

}  // namespace pm::canvas
