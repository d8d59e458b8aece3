/*
 * Works out the folders the program uses from the command line, the environment and the running
 * executable. Only the data folder is essential: failing to get it throws, while the Compose cache
 * and the asset folder fall back quietly.
 */
#include "app/DataFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace pm::app {

// An environment variable that is set but empty counts as unset.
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
    // A folder that already exists is no error here.
    std::filesystem::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot create the data folder " + folder.string() + ": " + ec.message());
    return folder;
}

void UseComposeCache(const std::filesystem::path& dataFolder) {
    if (const char* chosen = std::getenv("XCOMPOSECACHE"); chosen && *chosen) return;
    std::error_code ec;
    auto folder = std::filesystem::absolute(dataFolder / "compose-cache", ec);
    // libX11 writes there only into a directory of ours.
    if (ec || (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)) return;
    // Must happen before libX11 looks for its cache. The last argument lets it replace a variable
    // that is set but empty, which the first check lets through.
    setenv("XCOMPOSECACHE", folder.c_str(), 1);
}

std::filesystem::path AssetFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "assets";
    return exe.parent_path() / "assets";
}

}  // namespace pm::app
