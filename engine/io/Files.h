#pragma once
// File steps shared by the stores: bounded reads, keeping a damaged file aside, replacing a file
// atomically.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pm {

class Files {
public:
    // Renames `file` to "<file>.corrupt-<UTC time>" (with a counter if taken) and returns the new path.
    // Throws std::filesystem::filesystem_error when the rename fails.
    static std::filesystem::path KeepAside(const std::filesystem::path& file);

    // The whole contents of `file` when it holds at most `limit` bytes; none when it holds more (only
    // limit + 1 bytes are ever read). Throws std::system_error when it cannot be opened or read.
    static std::optional<std::string> ReadAtMost(const std::filesystem::path& file, size_t limit);

    // Writes the contents to `file`, replacing what it held; every error of the write is reported.
    // Throws std::system_error on failure.
    static void WriteWhole(const std::filesystem::path& file, std::string_view contents);

    // Writes a temporary file beside `file`, flushes it to disk, renames it over `file` and flushes the
    // folder, so a crash leaves either the old or the new contents. Throws std::system_error on failure.
    static void WriteAtomically(const std::filesystem::path& file, std::string_view contents);
};

}  // namespace pm
