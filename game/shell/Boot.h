#pragma once
// The start of everything: server time, the registry with its providers, then the game scene.
#include "engine/core/ServiceRegistry.h"
#include "engine/core/Task.h"
#include "engine/io/Preferences.h"
#include "engine/platform/Engine.h"
#include "game/persist/TimeHelper.h"
#include "game/rewardclient/RdmSdk.h"
#include "game/sdk/AnalyticsLog.h"
#include "game/sdk/DeviceInfo.h"
#include "game/shell/DataFolder.h"
#include "game/shell/GameManager.h"
#include "game/shell/Settings.h"

#include <filesystem>
#include <memory>

namespace pm {

class Boot {
public:
    Boot(Engine& engine, Settings settings, std::filesystem::path dataFolder);
    // Closes the registry, which quits the providers and closes the store.
    ~Boot();
    Boot(const Boot&) = delete;
    Boot& operator=(const Boot&) = delete;

    // The boot sequence; nobody awaits it (the frame loop drives it).
    Task<void> Start();
    Task<void> StartUp();
    Task<void> LoadScene();
    void Report(float progress);

    ServiceRegistry* Core() const { return _core.get(); }
    GameManager* Manager() const { return _gameManager.get(); }
    // The game scene's root, under the world root.
    Node* Scene() const { return _scene; }

    static constexpr const char* kLoadingCover = "UI/Loading";

private:
    void ShowLoadingCover();

    Engine& _engine;
    // Ends last: nothing of the game asks for server time once it has gone.
    TimeHelper::Binding _serverTime;
    Settings _settings;
    DataFolder _dataFolder;
    // Device-side services that outlive the registry's own singletons.
    Preferences _preferences;
    AnalyticsLog _analytics;
    StaticInfo _staticInfo;
    // The reward client lives for the whole run, like the phone's SDK object.
    std::unique_ptr<RdmNS::RdmSdk> _rdmSdk;
    std::unique_ptr<ServiceRegistry> _core;
    std::unique_ptr<GameManager> _gameManager;
    Node* _scene = nullptr;
};

}  // namespace pm
