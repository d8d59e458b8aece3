#include "app/GameRun.h"

#include "app/DataFolder.h"
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace pm::app {

int RunGame(const CommandLine& cli, const Settings&, const std::filesystem::path&) {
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
    if (cli.headless) Log::SetQuiet(true);

    Engine engine(options);
    uint64_t frames = 0;
    // Headless runs need an end: without --frames they stop after ten seconds of virtual time.
    uint64_t limit = cli.frames.value_or(cli.headless ? 600 : 0);
    // The window draws every frame; headless draws only the frame it captures.
    while ((limit == 0 || frames < limit) && engine.Frame(!engine.Headless())) ++frames;
    int status = 0;
    if (!cli.screenshot.empty() && !engine.Screenshot(cli.screenshot)) status = 1;

    nlohmann::ordered_json summary;
    summary["frames"] = frames;
    summary["virtualSeconds"] = engine.Clock().RunTime();
    std::cout << summary.dump() << std::endl;
    return status;
}

}  // namespace pm::app
