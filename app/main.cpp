// pathmerge: the game, in a window or headless.
#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/GameRun.h"
#include "engine/core/Log.h"
#include "game/shell/Settings.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    auto cli = pm::app::ParseCommandLine(argc, argv);
    try {
        auto dataFolder = pm::app::ResolveDataFolder(cli.dataDir);
        pm::Settings settings;
        auto settingsFile = cli.settingsFile.empty() ? dataFolder / "settings.json" : std::filesystem::path(cli.settingsFile);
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
        if (auto mode = pm::ParseRendererMode(cli.renderer)) settings.renderer = *mode;
        pm::Log::OpenFile(dataFolder / "pathmerge.log");
        return pm::app::RunGame(cli, settings, dataFolder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pathmerge: %s\n", e.what());
        return 1;
    }
}
