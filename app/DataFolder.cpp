#include "app/DataFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace pm::app {

std::filesystem::path ResolveDataFolder(const std::string& given) {
    std::filesystem::path folder;
    if (!given.empty()) {
        folder = given;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        folder = std::filesystem::path(xdg) / "pathmerge";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = std::filesystem::path(home) / ".local" / "share" / "pathmerge";
    } else {
        throw std::runtime_error("no data folder: give --data-dir or set HOME");
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot create the data folder " + folder.string() + ": " + ec.message());
    return folder;
}

std::filesystem::path AssetFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "assets";
    return exe.parent_path() / "assets";
}

}  // namespace pm::app
