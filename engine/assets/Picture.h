#pragma once
// PNG pictures: their size from the file's header without decoding, and their pixels decoded at a
// size no larger than they are drawn at.
#include "engine/scene/Texture.h"

#include <filesystem>
#include <memory>
#include <string>

struct SDL_Surface;

namespace pm {

struct PixelSize {
    int width = 0;
    int height = 0;
    constexpr bool operator==(const PixelSize&) const = default;
};

// The picture's size as its header says; throws AssetError when the file is missing or no PNG.
PixelSize ReadPictureSize(const std::filesystem::path& file);

// How much a picture of `full` size shrinks to cover `box`: both sides at least the box's, a side of 0
// left free, the aspect kept; 1 when it would have to grow.
double CoveringScale(PixelSize full, PixelSize box);
// The picture's size at that scale, rounded up so that it still covers.
PixelSize CoveringSize(PixelSize full, PixelSize box);

// Decodes the picture and scales it to `size` (linear, premultiplied, so transparent edges do not darken);
// null with `error` set on failure.
SDL_Surface* DecodePicture(const std::filesystem::path& file, PixelSize size, std::string& error);

// A texture whose pixels are read from the file when first drawn, at `size`.
std::shared_ptr<Texture> LazyPicture(const std::string& key, const std::filesystem::path& file, PixelSize size);

}  // namespace pm
