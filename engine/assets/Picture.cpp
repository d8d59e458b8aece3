/*
 * Reads PNG sizes from the header, computes reduced sizes and decodes pixels, using libpng and
 * SDL. LazyPicture gives its texture a size at once and a closure that runs DecodePicture later.
 * Decoding to another size premultiplies, scales and unpremultiplies, in that order, so both
 * successful paths return straight alpha. ReadPictureSize reports failure by throwing,
 * DecodePicture by null and an error text.
 */
#include "engine/assets/Picture.h"

#include "engine/assets/AssetError.h"
#include "engine/platform/TextRenderer.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

namespace pm {
namespace {

// A PNG starts with its signature and then the IHDR chunk: length, type, width, height (big-endian).
constexpr std::array<unsigned char, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The signature takes 8 bytes, chunk length and type 4 each, which puts the width at offset 16 and
// the height at 20.
constexpr int kHeaderBytes = 24;
// Larger than any picture this game draws; a header claiming more is damaged.
constexpr uint32_t kMaxSide = 16384;

uint32_t BigEndian(const unsigned char* p) {
    // Each byte is widened to unsigned first: as an int, a byte of 0x80 or more shifted by 24
    // would reach the sign bit. Bytes 00 00 01 00 give 256.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// In place, as PremultipliedRegion does it, so that a large picture is not held twice while it shrinks.
void Premultiply(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        auto* px = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (uint8_t* end = px + s->w * 4; px < end; px += 4) {
            uint32_t a = px[3];
            if (a == 255) continue;
            // Adding 127 rounds to nearest: 3 at alpha 128 is 384 / 255, stored as 2 and not 1.
            for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>((px[c] * a + 127) / 255);
        }
    }
}

}  // namespace

PixelSize ReadPictureSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError("cannot load picture " + file.string() + ": no such file");
    unsigned char header[kHeaderBytes] = {};
    in.read(reinterpret_cast<char*>(header), kHeaderBytes);
    if (in.gcount() != kHeaderBytes || !std::equal(kPngSignature.begin(), kPngSignature.end(), header) ||
        !std::equal(header + 12, header + 16, "IHDR"))
        throw AssetError("cannot load picture " + file.string() + ": not a PNG file");
    uint32_t w = BigEndian(header + 16), h = BigEndian(header + 20);
    // Compared while still unsigned, so both sides are known to fit an int before the conversion
    // below.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
        throw AssetError("cannot load picture " + file.string() + ": size " + std::to_string(w) + "x" +
                         std::to_string(h) + " out of range");
    return {static_cast<int>(w), static_cast<int>(h)};
}

double CoveringScale(PixelSize full, PixelSize box) {
    if (full.width <= 0 || full.height <= 0 || (box.width <= 0 && box.height <= 0)) return 1.0;
    // The larger ratio wins so that neither side falls short: 400x200 for a 100x100 box gives
    // max(0.25, 0.5) = 0.5, hence 200x100. A side of 0 contributes ratio 0 and never decides.
    double scale = std::max(static_cast<double>(std::max(box.width, 0)) / full.width,
                            static_cast<double>(std::max(box.height, 0)) / full.height);
    return std::min(scale, 1.0);
}

PixelSize CoveringSize(PixelSize full, PixelSize box) {
    double scale = CoveringScale(full, box);
    if (scale >= 1.0) return full;
    // The 1e-6 absorbs floating-point noise that could push an exact side up by a pixel; 300x200
    // covering 100x0 becomes 100x67.
    return {std::clamp(static_cast<int>(std::ceil(full.width * scale - 1e-6)), 1, full.width),
            std::clamp(static_cast<int>(std::ceil(full.height * scale - 1e-6)), 1, full.height)};
}

SDL_Surface* DecodePicture(const std::filesystem::path& file, PixelSize size, std::string& error) {
    // Straight into RGBA at the file's size: no copy in the file's own layout on the way.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        error = image.message;
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        // Between begin and finish the image holds libpng's reader state, so leaving early has to
        // free it.
        png_image_free(&image);
        error = "size out of range";
        return nullptr;
    }
    SurfacePtr decoded(SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width), static_cast<int>(image.height),
                                                      32, SDL_PIXELFORMAT_RGBA32));
    if (!decoded) {
        png_image_free(&image);
        error = SDL_GetError();
        return nullptr;
    }
    if (!png_image_finish_read(&image, nullptr, decoded->pixels, decoded->pitch, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return nullptr;
    }
    if (decoded->w == size.width && decoded->h == size.height) return decoded.release();
    Premultiply(decoded.get());
    SurfacePtr scaled(SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!scaled || SDL_SoftStretchLinear(decoded.get(), nullptr, scaled.get(), nullptr) != 0) {
        error = std::string("cannot scale it: ") + SDL_GetError();
        return nullptr;
    }
    Unpremultiply(scaled.get());
    return scaled.release();
}

std::shared_ptr<Texture> LazyPicture(const std::string& key, const std::filesystem::path& file, PixelSize size) {
    // The closure owns copies of the path and size because it runs after this function has
    // returned.
    return std::make_shared<Texture>(key, size.width, size.height, [file, size](std::string& error) {
        SDL_Surface* s = DecodePicture(file, size, error);
        if (!s) error = file.string() + ": " + error;
        return s;
    });
}

}  // namespace pm
