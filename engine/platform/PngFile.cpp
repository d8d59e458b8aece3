#include "engine/platform/PngFile.h"

#include "engine/io/Files.h"

#include <SDL_image.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace pm {
namespace {

// An SDL stream that only appends to a string: the PNG is encoded in memory, then written by us.
size_t AppendTo(SDL_RWops* stream, const void* data, size_t size, size_t count) {
    static_cast<std::string*>(stream->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
    return count;
}

int CloseStream(SDL_RWops* stream) {
    SDL_FreeRW(stream);
    return 0;
}

}  // namespace

void WritePng(SDL_Surface* surface, const std::filesystem::path& file) {
    std::string png;
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) throw std::runtime_error("cannot write " + file.string() + ": " + SDL_GetError());
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->write = &AppendTo;
    stream->close = &CloseStream;
    stream->hidden.unknown.data1 = &png;
    if (IMG_SavePNG_RW(surface, stream, 1) != 0)
        throw std::runtime_error("cannot write " + file.string() + ": " + IMG_GetError());
    try {
        Files::WriteWhole(file, png);
    } catch (const std::system_error& e) {
        throw std::runtime_error(e.what());
    }
}

}  // namespace pm
