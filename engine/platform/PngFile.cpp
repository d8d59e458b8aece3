/*
 * Encodes an SDL surface to PNG wholly in memory with libpng's simplified API, then hands the
 * bytes to Files in one write, so a failed encode never reaches the file.
 */
#include "engine/platform/PngFile.h"

#include "engine/io/Files.h"

#include <SDL.h>
#include <png.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace pm {

void WritePng(SDL_Surface* surface, const std::filesystem::path& file) {
    auto fail = [&](const std::string& why) { return std::runtime_error("cannot write " + file.string() + ": " + why); };
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface->w);
    image.height = static_cast<png_uint_32>(surface->h);
    if (surface->format->format == SDL_PIXELFORMAT_RGBA32) {
        image.format = PNG_FORMAT_RGBA;
    } else if (surface->format->format == SDL_PIXELFORMAT_RGB24) {
        image.format = PNG_FORMAT_RGB;
    } else {
        throw fail(std::string("pixels in ") + SDL_GetPixelFormatName(surface->format->format) +
                   ", not RGBA32 or RGB24");
    }
    // Encoded in one pass into room for the largest possible file; pages past the end are never touched.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    // Plain new[] leaves the buffer uninitialised; std::make_unique would zero it and so touch
    // every page.
    std::unique_ptr<char[]> png(new char[size]);
    // Takes size as the room available and sets it to the bytes written. The stride counts
    // components, one byte each in both formats, so SDL's pitch fits unchanged.
    if (!png_image_write_to_memory(&image, png.get(), &size, 0, surface->pixels, surface->pitch, nullptr))
        throw fail(image.message);
    try {
        Files::WriteWhole(file, std::string_view(png.get(), size));
    } catch (const std::system_error& e) {
        throw std::runtime_error(e.what());
    }
}

}  // namespace pm
