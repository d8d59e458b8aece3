#include "app/GameRun.h"

#include "app/AutoPlayer.h"
#include "app/DataFolder.h"
#include "app/GameRecording.h"
#include "app/Summary.h"
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/replay/Recorder.h"
#include "game/persist/IWriteable.h"
#include "game/shell/Boot.h"
#include "game/shell/Events.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>
#include <optional>
#include <random>

namespace pm::app {
namespace {

// A minute of frames for the boot to reach "GameStart".
constexpr uint64_t kStartFrames = 3600;

EngineOptions OptionsFor(const CommandLine& cli, const Settings& settings, Playback* playback) {
    EngineOptions options;
    options.headless = cli.headless;
    options.renderer = settings.renderer;
    options.width = cli.width;
    options.height = cli.height;
    if (cli.headless && !cli.sizeGiven) {
        options.width = 1080;
        options.height = 1920;
    }
    options.seed = cli.seedGiven ? cli.seed : static_cast<uint64_t>(std::random_device{}());
    options.assetRoot = AssetFolder();
    if (playback) {
        const RecordingHeader& recorded = playback->Source().header;
        options.width = recorded.width;
        options.height = recorded.height;
        options.seed = recorded.seed;
        options.replay = EngineReplay{recorded.utcStartMs, recorded.offsetSeconds, playback};
    }
    return options;
}

// A replay in a window keeps to the recorded run's own pace.
class ReplayPace {
public:
    void Wait(double recordedRunTime) {
        auto due = _start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(recordedRunTime));
        std::this_thread::sleep_until(due);
    }

private:
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
};

// Why the game cannot get going, or none while it is fine (an empty text: it already said why).
std::optional<std::string> StartProblem(Task<void>& booting, GameManager* manager, bool autoplay, uint64_t frames) {
    if (booting.IsFaulted()) {
        try {
            booting.Get();
        } catch (const std::exception& e) {
            return std::string("the game could not start: ") + e.what();
        } catch (...) {
            return std::string("the game could not start");
        }
    }
    if (manager && manager->Failed()) return std::string();
    // A bot run has no frame limit: it must not wait for ever on a game that never starts.
    if (autoplay && !(manager && manager->Started()) && frames > kStartFrames)
        return std::string("the game did not start within a minute");
    return std::nullopt;
}

int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Why the game's latest state is not on disk, or none while every change has been saved.
std::optional<std::string> SaveFailure(ServiceRegistry* core) {
    IWriteable* store = core ? core->TryGet<IWriteable>() : nullptr;
    if (!store) return std::nullopt;
    try {
        return store->Db().SaveFailure();
    } catch (const StoreError&) {
        return std::nullopt;  // not open: a failed start says so itself
    }
}

}  // namespace

int RunGame(const CommandLine& cli, const Settings& settings, const std::filesystem::path& dataFolder,
            Playback* playback) {
    if (cli.headless) Log::SetQuiet(true);
    const EngineOptions options = OptionsFor(cli, settings, playback);
    Engine engine(options);
    if (playback) engine.SetCallbackPacing(playback);
    std::optional<Recorder> recorder;
    if (!cli.recordFile.empty()) recorder.emplace(engine, cli.recordFile);
    Boot boot(engine, settings, dataFolder);
    if (recorder) {
        // The save as the run finds it: after the boot has given the device its identity, before it opens the store.
        RecordingHeader header = GameHeader(settings);
        header.seed = options.seed;
        header.width = engine.ScreenWidth();
        header.height = engine.ScreenHeight();
        header.window = !engine.Headless();
        recorder->Begin(std::move(header), SnapshotSave(dataFolder));
    }
    std::optional<ReplayPace> pace;
    if (playback && !engine.Headless()) pace.emplace();
    auto booting = boot.Start();

    int movesMerged = 0;
    auto countMoves = engine.Bus().Subscribe<GameLevelUp>([&](const GameLevelUp&) { ++movesMerged; });
    std::optional<AutoPlayer> bot;

    uint64_t frames = 0;
    // The first frame drawn once the game takes input.
    std::optional<uint64_t> shownAtStart;
    bool interactiveLogged = false;
    // Headless runs need an end: ten seconds of virtual time, or the bot's moves.
    uint64_t limit = cli.frames.value_or(cli.headless && !cli.autoplay ? 600 : 0);
    if (playback) limit = std::min<uint64_t>(cli.frames.value_or(UINT64_MAX), playback->FramesLeft());
    bool failed = false;
    size_t nextShot = 0;
    while ((limit == 0 && !playback) || frames < limit) {
        GameManager* manager = boot.Manager();
        if (auto problem = StartProblem(booting, manager, cli.autoplay.has_value(), frames)) {
            if (!problem->empty()) std::fprintf(stderr, "pathmerge: %s\n", problem->c_str());
            failed = true;
            break;
        }
        if (cli.autoplay && manager && manager->Started()) {
            if (!bot) bot.emplace(*boot.Core(), engine.Input(), *cli.autoplay);
            bot->BeforeFrame();
            if (bot->Finished() && !cli.frames) break;
            // The bot's pointer is no window event: it keeps the loop awake while it plays.
            engine.Scheduler().RequestFrame();
        }
        if (playback) {
            if (pace) pace->Wait(playback->Source().frames[frames].clock.runTime);
            playback->BeforeFrame(engine);
        }
        if (manager && manager->Started() && !shownAtStart) shownAtStart = engine.FramesShown();
        bool keepRunning = engine.Frame(!engine.Headless());
        if (shownAtStart && !interactiveLogged && engine.FramesShown() > *shownAtStart) {
            interactiveLogged = true;
            Log::Info("first interactive frame shown at {} ms of the wall clock", WallClockMs());
        }
        ++frames;
        if (recorder) recorder->EndFrame();
        if (playback && !playback->Divergence().empty()) {
            std::fprintf(stderr, "pathmerge: the replay went another way than the recorded run %s\n",
                         playback->Divergence().c_str());
            failed = true;
            break;
        }
        if (!keepRunning) break;
        while (nextShot < cli.screenshotsAt.size() && cli.screenshotsAt[nextShot].first == frames) {
            std::string shotError;
            if (!engine.Screenshot(cli.screenshotsAt[nextShot].second, &shotError)) {
                std::fprintf(stderr, "pathmerge: --screenshot-at: %s\n", shotError.c_str());
                failed = true;
            }
            ++nextShot;
        }
        // The window shows a tip and keeps retrying; a headless run must not go on from a state it cannot keep.
        if (engine.Headless() && SaveFailure(boot.Core())) break;
    }
    if (bot && !bot->StopReason().empty()) std::fprintf(stderr, "pathmerge: autoplay stopped: %s\n", bot->StopReason().c_str());
    if (bot && bot->Stuck()) failed = true;
    if (recorder) {
        recorder->Finish(frames);
        if (!recorder->Failure().empty()) {
            std::fprintf(stderr, "pathmerge: --record: the recording stopped: %s\n", recorder->Failure().c_str());
            failed = true;
        }
    }

    const auto unsaved = SaveFailure(boot.Core());
    if (unsaved) {
        std::fprintf(stderr, "pathmerge: %s\n", unsaved->c_str());
        failed = true;
    }
    int status = failed ? 1 : 0;
    std::string shotError;
    if (!cli.screenshot.empty() && !engine.Screenshot(cli.screenshot, &shotError)) {
        std::fprintf(stderr, "pathmerge: --screenshot: %s\n", shotError.c_str());
        status = 1;
    }
    // The summary reports only a game whose state is on disk.
    const bool stateKept = boot.Manager() && boot.Manager()->Started() && !unsaved;
    std::cout << SummaryLine(boot.Core(), stateKept, movesMerged, frames, engine.Clock().RunTime()) << std::endl;
    return status;
}

}  // namespace pm::app
