#pragma once
// An owned ARGB32 cairo image surface: loaded from PNG, rendered into, written to PNG.
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace pm {

class CairoImage {
public:
    // A transparent image; throws std::runtime_error when cairo cannot allocate it.
    CairoImage(int width, int height);
    static CairoImage LoadPng(const std::string& path);

    CairoImage(CairoImage&& other) noexcept;
    CairoImage& operator=(CairoImage&& other) noexcept;
    CairoImage(const CairoImage&) = delete;
    CairoImage& operator=(const CairoImage&) = delete;
    ~CairoImage();

    void WritePng(const std::string& path) const;

    int Width() const;
    int Height() const;
    cairo_surface_t* Surface() const { return _surface; }

private:
    explicit CairoImage(cairo_surface_t* surface) : _surface(surface) {}

    cairo_surface_t* _surface;
};

}  // namespace pm
