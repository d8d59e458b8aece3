#pragma once
// One run of the game: the engine, the game on it, the frame loop and the summary line at exit.
#include "app/CommandLine.h"
#include "game/shell/Settings.h"

#include <filesystem>

namespace pm::app {

// Returns the process exit status.
int RunGame(const CommandLine& cli, const Settings& settings, const std::filesystem::path& dataFolder);

}  // namespace pm::app
