#pragma once
// What a recording keeps of this game: its version, its settings and the saved game it started from.
#include "engine/replay/Recording.h"
#include "game/shell/Settings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pm::app {

std::string GameVersion();

// The data folder's saved game as it is before the run opens it (files that are missing are left out).
std::vector<RecordedFile> SnapshotSave(const std::filesystem::path& dataFolder);
// Writes a recording's saved game into an empty folder; refuses a file the game does not keep.
void RestoreSave(const std::vector<RecordedFile>& files, const std::filesystem::path& folder);

// The header members that come from the game rather than the engine.
RecordingHeader GameHeader(const Settings& settings);
// The recorded settings with the replaying player's own reward key, which must be the recorded one.
Settings ReplayedSettings(const RecordingHeader& header, const std::string& localKey);

}  // namespace pm::app
