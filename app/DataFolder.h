#pragma once
// Where the saved game, preferences, settings and logs live.
#include <filesystem>
#include <string>

namespace pm::app {

// --data-dir when given, else $XDG_DATA_HOME/pathmerge, else ~/.local/share/pathmerge; created if missing.
std::filesystem::path ResolveDataFolder(const std::string& given);
// The built assets beside the executable.
std::filesystem::path AssetFolder();

}  // namespace pm::app
