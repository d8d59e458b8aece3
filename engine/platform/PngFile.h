#pragma once
// Writes a surface as a PNG file with libpng, with every error of the write reported (a full disk
// must not look like success).
#include <filesystem>

struct SDL_Surface;

namespace pm {

// The surface is RGBA32 (written with its alpha) or RGB24 (written opaque). Throws
// std::runtime_error naming the file and the reason.
void WritePng(SDL_Surface* surface, const std::filesystem::path& file);

}  // namespace pm
