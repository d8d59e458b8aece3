#pragma once
// Writes a surface as a PNG file, with every error of the write reported (SDL's own file writer
// drops the error of closing the file, so a full disk looked like success).
#include <filesystem>

struct SDL_Surface;

namespace pm {

// Throws std::runtime_error naming the file and the reason.
void WritePng(SDL_Surface* surface, const std::filesystem::path& file);

}  // namespace pm
