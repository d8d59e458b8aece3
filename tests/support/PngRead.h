#pragma once
// Reads a PNG back as the game's own picture decoder does: RGBA32 at the file's size, straight alpha.
#include "engine/platform/TextRenderer.h"

#include <SDL_surface.h>

#include <filesystem>

namespace pm::test {

// Null when the file is no readable PNG (the reason goes to the test's failure output).
SurfacePtr ReadPng(const std::filesystem::path& file);

}  // namespace pm::test
