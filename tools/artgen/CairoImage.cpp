/*
 * Wraps a cairo image surface in an object that releases it on destruction, and turns cairo's
 * status codes into exceptions. Moving passes the surface on without copying pixels; a moved-from
 * object may hold null, so it should only be assigned to or destroyed.
 */
#include "tools/artgen/CairoImage.h"

#include <cairo.h>

#include <stdexcept>
#include <utility>

namespace pm {

namespace {

// Cairo's create functions return a surface in an error state instead of null, so the status has
// to be asked for. The surface is released here because the destructor does not run when a
// constructor throws.
void ThrowIfBroken(cairo_surface_t* surface, const std::string& what) {
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::runtime_error(what + ": " + cairo_status_to_string(status));
    }
}

}  // namespace

CairoImage::CairoImage(int width, int height)
    : _surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
    ThrowIfBroken(_surface, "cannot create a " + std::to_string(width) + "x" + std::to_string(height) + " image");
}

CairoImage CairoImage::LoadPng(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    ThrowIfBroken(surface, "cannot read " + path);
    return CairoImage(surface);
}

CairoImage::CairoImage(CairoImage&& other) noexcept : _surface(std::exchange(other._surface, nullptr)) {}

CairoImage& CairoImage::operator=(CairoImage&& other) noexcept {
    // The old surface goes to `other` and is released with it; assigning an object to itself
    // changes nothing.
    std::swap(_surface, other._surface);
    return *this;
}

CairoImage::~CairoImage() {
    if (_surface) cairo_surface_destroy(_surface);
}

void CairoImage::WritePng(const std::string& path) const {
    // Completes pending drawing on the surface before its pixels are written out.
    cairo_surface_flush(_surface);
    const cairo_status_t status = cairo_surface_write_to_png(_surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
}

int CairoImage::Width() const { return cairo_image_surface_get_width(_surface); }

int CairoImage::Height() const { return cairo_image_surface_get_height(_surface); }

}  // namespace pm
