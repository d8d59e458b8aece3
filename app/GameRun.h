#pragma once
// One run of the game: the engine, the game on it, the frame loop and the summary line at exit.
#include "app/CommandLine.h"
#include "engine/replay/Playback.h"
#include "game/shell/Settings.h"

#include <filesystem>

namespace pm::app {

// Returns the process exit status. With `playback` the run replays a recording instead of taking input.
int RunGame(const CommandLine& cli, const Settings& settings, const std::filesystem::path& dataFolder,
            Playback* playback = nullptr);

}  // namespace pm::app
