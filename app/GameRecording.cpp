/*
 * Carries a saved game and its settings into a recording and back out for a replay. The reward key
 * itself is not put in the header, only its fingerprint, so a replay needs the same key supplied
 * locally. Failures surface as RecordingError.
 */
#include "app/GameRecording.h"

#include "engine/replay/RecordingFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace pm::app {
namespace {

// The files that make the saved game; logs and settings stay out.
constexpr std::array<const char*, 4> kSaveFiles = {"Data.db", "Data.db-wal", "preferences.json", "rdm_config.dat"};

}  // namespace

std::string GameVersion() { return PM_VERSION; }

// Files that do not exist are skipped, so a new game gives an empty list. The -wal file goes along
// because SQLite may hold committed changes there that are not yet in Data.db.
std::vector<RecordedFile> SnapshotSave(const std::filesystem::path& dataFolder) {
    std::vector<RecordedFile> files;
    for (const char* name : kSaveFiles) {
        auto path = dataFolder / name;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // Tests the input stream, not `bytes`: copying an empty file marks `bytes` as failed, yet
        // it is a valid, empty entry.
        if (!in) throw RecordingError("cannot read " + path.string() + " for the recording");
        files.push_back({name, bytes.str()});
    }
    return files;
}

// The folder must exist. Names are checked one by one, so files ahead of a refused name are
// already written.
void RestoreSave(const std::vector<RecordedFile>& files, const std::filesystem::path& folder) {
    for (const auto& file : files) {
        if (std::find_if(kSaveFiles.begin(), kSaveFiles.end(), [&](const char* n) { return file.name == n; }) ==
            kSaveFiles.end())
            throw RecordingError("the recording holds " + file.name + ", which is no file of a saved game");
        auto path = folder / file.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) throw RecordingError("cannot write " + path.string());
    }
}

RecordingHeader GameHeader(const Settings& settings) {
    RecordingHeader header;
    header.version = GameVersion();
    header.keyCheck = KeyFingerprint(settings.rewardKey);
    header.settings = settings.ToJsonWithoutKey();
    return header;
}

Settings ReplayedSettings(const RecordingHeader& header, const std::string& localKey) {
    Settings settings;
    try {
        // Goes through the normal settings parser, so recorded settings meet the same checks as a
        // settings file.
        settings = Settings::Parse(header.settings.dump(), "the recording's settings");
    } catch (const SettingsError& e) {
        throw RecordingError(e.what());
    }
    // Compared before the key is put in, so a replay does not start with a key other than the
    // recording's.
    if (KeyFingerprint(localKey) != header.keyCheck)
        throw RecordingError("the recording was made with another reward key: give its settings with --settings");
    settings.rewardKey = localKey;
    return settings;
}

}  // namespace pm::app
