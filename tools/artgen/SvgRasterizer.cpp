/*
 * Turns SVG text into pixels in two steps that can each fail: librsvg first parses the text from
 * an in-memory stream, then draws the document through a cairo context onto a new CairoImage. GLib
 * objects are held in GPtr, so they are released on the error paths as well, and TakeError turns
 * librsvg's error into an exception.
 */
#include "tools/artgen/SvgRasterizer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>
#include <stdexcept>

namespace pm {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of error. The message is copied first because g_error_free releases its text.
std::runtime_error TakeError(const std::string& what, GError* error) {
    std::string message = what + ": " + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return std::runtime_error(message);
}

}  // namespace

CairoImage SvgRasterizer::Render(const std::string& svgText, const std::string& baseDir, int width, int height) {
    if (width <= 0 || height <= 0) throw std::runtime_error("image size must be positive");
    // The stream reads svgText's bytes in place, and the null callback means it does not free
    // them, so svgText has to outlive the stream.
    GPtr<GInputStream> stream(g_memory_input_stream_new_from_data(svgText.data(), static_cast<gssize>(svgText.size()),
                                                                  nullptr));
    // librsvg resolves relative references against the base file's folder, so name a file inside baseDir.
    const std::string baseFile = (baseDir.empty() ? std::string(".") : baseDir) + "/_.svg";
    GPtr<GFile> base(g_file_new_for_path(baseFile.c_str()));
    GError* error = nullptr;
    GPtr<RsvgHandle> handle(
        rsvg_handle_new_from_stream_sync(stream.get(), base.get(), RSVG_HANDLE_FLAGS_NONE, nullptr, &error));
    if (!handle) throw TakeError("cannot parse SVG", error);

    CairoImage image(width, height);
    cairo_t* cr = cairo_create(image.Surface());
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    const gboolean ok = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
    // Released before the result is checked, so a failed render frees the context too.
    cairo_destroy(cr);
    if (!ok) throw TakeError("cannot render SVG", error);
    return image;
}

}  // namespace pm
