#pragma once
// File steps shared by the stores: keeping a damaged file aside and replacing a file atomically.
#include <filesystem>
#include <string_view>

namespace pm {

class Files {
public:
    // Renames `file` to "<file>.corrupt-<UTC time>" (with a counter if taken) and returns the new path.
    // Throws std::filesystem::filesystem_error when the rename fails.
    static std::filesystem::path KeepAside(const std::filesystem::path& file);

    // Writes a temporary file beside `file`, flushes it to disk, renames it over `file` and flushes the
    // folder, so a crash leaves either the old or the new contents. Throws std::system_error on failure.
    static void WriteAtomically(const std::filesystem::path& file, std::string_view contents);
};

}  // namespace pm
