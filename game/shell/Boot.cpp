#include "game/shell/Boot.h"

#include "engine/assets/AssetLoaderProvider.h"
#include "engine/core/Log.h"
#include "game/persist/TimeHelper.h"
#include "game/persist/WriteableProvider.h"
#include "game/sdk/OstrelSdk.h"

namespace pm {
namespace {

// The data folder exists before anything opens a file in it.
std::filesystem::path Prepared(std::filesystem::path folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) Log::Error("cannot create the data folder {}: {}", folder.string(), ec.message());
    return folder;
}

}  // namespace

Boot::Boot(Engine& engine, Settings settings, std::filesystem::path dataFolder)
    : _engine(engine),
      _settings(std::move(settings)),
      _dataFolder{Prepared(std::move(dataFolder))},
      _preferences(_dataFolder.path / "preferences.json"),
      _analytics(_dataFolder.path, engine.Clock()),
      _staticInfo(LoadStaticInfo(_settings, _preferences)) {}

Boot::~Boot() {
    // Nothing may resume into the game while it goes; the scene goes first, then the registry.
    _engine.CancelPendingWork();
    _gameManager.reset();
    if (_core) _core->Close();
    _rdmSdk.reset();
}

Task<void> Boot::Start() {
    ShowLoadingCover();
    _serverTime = TimeHelper::Use(_engine.Http(), _engine.Clock(), _settings.timeServerUrl);
    TimeHelper::LodingServerTime().Detach();
    co_await StartUp();
    co_await LoadScene();
}

Task<void> Boot::StartUp() {
    auto core = std::make_unique<ServiceRegistry>();
    _engine.BindPlatform(*core);
    // Controllers that fetch collaborators later (as the board does in its Init) receive the registry itself.
    core->BindInstance<ServiceRegistry>(*core);
    core->BindInstance<Settings>(_settings);
    core->BindInstance<DataFolder>(_dataFolder);
    core->BindInstance<Preferences>(_preferences);
    core->BindInstance<AnalyticsLog>(_analytics);
    core->BindInstance<StaticInfo>(_staticInfo);
    _rdmSdk = RdmNS::RdmSdk::Create(
        {_engine.Http(), _engine.Clock(), _preferences, _analytics, _settings, _dataFolder.path, _engine.Rng()});
    if (_rdmSdk) core->BindInstance<RdmNS::RdmSdk>(*_rdmSdk);
    core->RegisterProvider(std::make_unique<AssetLoaderProvider>(_engine.Assets()));
    OstrelSdk::Install(*core, _engine.Headless());
    core->RegisterProvider(std::make_unique<WriteableProvider>(_dataFolder.path, _engine.Bus(), _engine.Scheduler()));
    core->SetStartFailureCallback(
        [](const std::string& name, const std::exception& e) { Log::Error("{} --> {}", name, e.what()); });
    _core = std::move(core);
    co_await _core->Run();
}

Task<void> Boot::LoadScene() {
    // Loading the game scene: its root comes from a template, one frame later; progress once per frame.
    Report(0.f);
    auto load = _engine.Assets().InstantiateAsync("Scenes/Game");
    while (!load.IsDone()) {
        co_await NextFrame();
        Report(load.IsDone() ? 1.f : 0.9f);
    }
    _scene = &_engine.WorldRoot().AddChild(load.Get());
    _gameManager = std::make_unique<GameManager>(*_core, _engine.Bus(), _engine.Vibrator());
    _gameManager->Start();
    // The advert SDK starts once the game's advert controller listens to it.
    _core->Get<OstrelSdk>().Start();
}

// The start screen's cover, over everything until the game has loaded and fades it out.
void Boot::ShowLoadingCover() {
    try {
        Node& cover = _engine.UIRoot().AddChild(_engine.Assets().Instantiate(kLoadingCover));
        cover.SetSize(_engine.UIRoot().Size());
    } catch (const AssetError& e) {
        Log::Error("Boot: no loading cover: {}", e.what());
    }
}

void Boot::Report(float progress) { Log::Info("SceneLoad {}", progress); }

}  // namespace pm
