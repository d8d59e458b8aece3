// pathmerge: the game, in a window or headless.
#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/GameRecording.h"
#include "app/GameRun.h"
#include "engine/core/Log.h"
#include "engine/replay/RecordingFile.h"
#include "game/shell/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace {

// The folder a replay plays in: the one given (it must be empty, a player's save is never overwritten),
// else a fresh one that goes when the replay ends.
class ReplayFolder {
public:
    // Throws RecordingError for a given folder that cannot be used, which main reports as a replay
    // problem with status 2. Failing to make a temporary folder is a plain runtime_error and ends
    // with status 1.
    explicit ReplayFolder(const std::string& given) {
        if (!given.empty()) {
            _path = given;
            std::error_code ec;
            // A path that does not exist yet passes and is created below. is_empty returns false
            // when it fails, so a folder that cannot be examined is refused too.
            if (std::filesystem::exists(_path, ec) && !std::filesystem::is_empty(_path, ec))
                throw pm::RecordingError("--data-dir " + given + " is not empty: a replay needs a folder of its own");
            std::filesystem::create_directories(_path, ec);
            if (ec) throw pm::RecordingError("cannot create " + given + ": " + ec.message());
            return;
        }
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
        // afterwards holds the real folder name.
        auto pattern = (std::filesystem::temp_directory_path() / "pathmerge-replay-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the replay");
        _path = pattern;
        // Set only on this path, so the destructor leaves a folder the user named alone.
        _temporary = true;
    }
    ~ReplayFolder() {
        std::error_code ec;
        if (_temporary) std::filesystem::remove_all(_path, ec);
    }
    // A copy would remove the same folder a second time, or while the other object still uses it.
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
    bool _temporary = false;
};

}  // namespace

int main(int argc, char** argv) {
    // With no session bus named, D-Bus would spawn dbus-launch to start one while SDL starts, before the
    // first frame; a game only wants it to hold off the screensaver, which X11 does without it.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    auto cli = pm::app::ParseCommandLine(argc, argv);
    try {
        // Lives as long as the outer try block, so a temporary folder outlasts the run and is
        // removed on return and on an exception alike.
        std::optional<ReplayFolder> replayFolder;
        std::optional<pm::Recording> recording;
        if (!cli.replayFile.empty()) {
            try {
                // Read before the folder is made, so an unreadable recording leaves no new folder
                // behind.
                recording = pm::ReadRecording(cli.replayFile, pm::app::GameVersion());
                replayFolder.emplace(cli.dataDir);
            } catch (const pm::RecordingError& e) {
                std::fprintf(stderr, "pathmerge: --replay: %s\n", e.what());
                return 2;
            }
        }
        auto dataFolder = replayFolder ? replayFolder->Path() : pm::app::ResolveDataFolder(cli.dataDir);
        if (!cli.headless) pm::app::UseComposeCache(dataFolder);
        pm::Settings settings;
        auto settingsFile = cli.settingsFile.empty() ? dataFolder / "settings.json" : std::filesystem::path(cli.settingsFile);
        // The default file is optional, and without it the built-in settings stay. A file named on
        // the command line goes to Load without that check, so it is not silently skipped.
        if (!cli.settingsFile.empty() || std::filesystem::exists(settingsFile)) {
            try {
                settings = pm::Settings::Load(settingsFile);
            } catch (const pm::SettingsError& e) {
                std::fprintf(stderr, "pathmerge: --settings: %s\n", e.what());
                return 2;
            }
        }
        if (!cli.rewardUrl.empty()) settings.rewardServerUrl = cli.rewardUrl;
        if (!cli.timeUrl.empty()) settings.timeServerUrl = cli.timeUrl;
        std::optional<pm::Playback> playback;
        if (recording) {
            try {
                const pm::RendererMode localRenderer = settings.renderer;
                // This replaces the whole settings object, including the server URLs set from the
                // command line just above. The local reward key and renderer are therefore taken
                // from the old value first.
                settings = pm::app::ReplayedSettings(recording->header, settings.rewardKey);
                // How the window draws is this machine's business, not the recording's.
                settings.renderer = localRenderer;
                // The saved game has to be in the folder before RunGame starts the game on it.
                pm::app::RestoreSave(recording->files, dataFolder);
            } catch (const pm::RecordingError& e) {
                std::fprintf(stderr, "pathmerge: --replay: %s\n", e.what());
                return 2;
            }
            if (!recording->complete)
                std::fprintf(stderr, "pathmerge: --replay: the recording was cut off; replaying its %zu whole frames\n",
                             recording->frames.size());
            // The move empties the recording, so its completeness and frame count are read before
            // this.
            playback.emplace(std::move(*recording));
        }
        // Applied last, so a renderer named on the command line wins over the settings file, in a
        // replay as well.
        if (auto mode = pm::ParseRendererMode(cli.renderer)) settings.renderer = *mode;
        pm::Log::OpenFile(dataFolder / "pathmerge.log");
        try {
            // RunGame only borrows the playback, which this block owns until the call has
            // returned. A null pointer means an ordinary run.
            return pm::app::RunGame(cli, settings, dataFolder, playback ? &*playback : nullptr);
        } catch (const pm::RecordingError& e) {
            std::fprintf(stderr, "pathmerge: --record: %s\n", e.what());
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pathmerge: %s\n", e.what());
        return 1;
    }
}
