#pragma once
// Where the saved game, preferences, settings and logs live.
#include <filesystem>
#include <string>

namespace pm::app {

// --data-dir when given, else $XDG_DATA_HOME/pathmerge, else ~/.local/share/pathmerge; created if missing.
std::filesystem::path ResolveDataFolder(const std::string& given);
// Points libX11 at a folder of the data folder (made 0700) for its parsed Compose tables, unless the
// user chose one: parsing the table costs the window's start about 12 ms, reading it back far less.
// A folder that cannot be made leaves the table uncached.
void UseComposeCache(const std::filesystem::path& dataFolder);
// The built assets beside the executable.
std::filesystem::path AssetFolder();

}  // namespace pm::app
