#include "engine/platform/Engine.h"

#include "engine/platform/HeadlessBackend.h"
#include "engine/platform/SdlBackend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <stdexcept>

namespace pm {

Engine::Engine(const EngineOptions& options) : _random(options.seed), _clearColor(options.clearColor) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (options.headless) SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(0) != 0) throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
    IMG_Init(IMG_INIT_PNG);
    if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());

    if (options.headless) {
        _backend = std::make_unique<HeadlessBackend>(options.width, options.height);
        _clock = std::make_unique<VirtualClock>();
    } else {
        _backend = std::make_unique<SdlBackend>(options.title, options.width, options.height);
        _clock = std::make_unique<RealClock>();
    }
    _scheduler = std::make_unique<FrameScheduler>(*_clock);
    _scope = std::make_unique<FrameScheduler::Scope>(*_scheduler);
    _http = std::make_unique<HttpClient>();
    _audio = std::make_unique<Audio>(!options.headless);
    _assets = std::make_unique<AssetLoader>(options.assetRoot, _audio.get());
    _world = std::make_unique<Node>("World");
    _ui = std::make_unique<Node>("UI");
    _camera = std::make_unique<GameCamera>(_backend->Width(), _backend->Height());
    _uiCamera = std::make_unique<UICamera>(_backend->Width(), _backend->Height());
    _ui->size = _uiCamera->CanvasSize();
    _renderer = std::make_unique<SceneRenderer>(_backend->Renderer(), _assets->FontPath(false), _assets->FontPath(true));
}

Engine::~Engine() {
    // Waiting tasks unwind while every service they might touch still exists.
    _tweener.KillAll(false);
    _scope.reset();
    _scheduler.reset();
    _renderer.reset();
    _ui.reset();
    _world.reset();
    _assets.reset();
    _audio.reset();
    _http.reset();
    _backend.reset();
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

bool Engine::Frame(bool draw) {
    bool keepRunning = _backend->PumpEvents(_pointer);
    _pointer.BeginFrame();
    _clock->BeginFrame();
    _scheduler->RunActions();
    _scheduler->FireTimers();
    _tweener.Update(_clock->FrameTime());
    _http->Poll();
    if (draw) Draw();
    return keepRunning;
}

void Engine::Draw() {
    _renderer->Render(*_world, *_camera, *_ui, *_uiCamera, _clearColor);
    _backend->Present();
}

bool Engine::Screenshot(const std::filesystem::path& file) {
    // Read back before presenting: after a present the window's back buffer is undefined.
    _renderer->Render(*_world, *_camera, *_ui, *_uiCamera, _clearColor);
    bool ok = _backend->SaveScreenshot(file);
    _backend->Present();
    return ok;
}

}  // namespace pm
