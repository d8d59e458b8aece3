#include "app/GameRun.h"

#include "app/AutoPlayer.h"
#include "app/DataFolder.h"
#include "app/Summary.h"
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "game/persist/IWriteable.h"
#include "game/shell/Boot.h"
#include "game/shell/Events.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <random>

namespace pm::app {
namespace {

// A minute of frames for the boot to reach "GameStart".
constexpr uint64_t kStartFrames = 3600;

EngineOptions OptionsFor(const CommandLine& cli) {
    EngineOptions options;
    options.headless = cli.headless;
    options.width = cli.width;
    options.height = cli.height;
    if (cli.headless && !cli.sizeGiven) {
        options.width = 1080;
        options.height = 1920;
    }
    options.seed = cli.seedGiven ? cli.seed : static_cast<uint64_t>(std::random_device{}());
    options.assetRoot = AssetFolder();
    return options;
}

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

int RunGame(const CommandLine& cli, const Settings& settings, const std::filesystem::path& dataFolder) {
    if (cli.headless) Log::SetQuiet(true);
    Engine engine(OptionsFor(cli));
    Boot boot(engine, settings, dataFolder);
    auto booting = boot.Start();

    int movesMerged = 0;
    auto countMoves = engine.Bus().Subscribe<GameLevelUp>([&](const GameLevelUp&) { ++movesMerged; });
    std::optional<AutoPlayer> bot;

    uint64_t frames = 0;
    // Headless runs need an end: ten seconds of virtual time, or the bot's moves.
    uint64_t limit = cli.frames.value_or(cli.headless && !cli.autoplay ? 600 : 0);
    bool failed = false;
    size_t nextShot = 0;
    while (limit == 0 || frames < limit) {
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
        }
        if (!engine.Frame(!engine.Headless())) break;
        ++frames;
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
