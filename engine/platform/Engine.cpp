#include "engine/platform/Engine.h"

#include "engine/core/Log.h"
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
    _roots = std::make_unique<SceneRoots>(SceneRoots{*_world, *_ui, *_camera, *_uiCamera});
    _vibration = std::make_unique<Vibration>(*_camera, _tweener);
    _uiInput = std::make_unique<UiInput>(*_ui, *_uiCamera);
    _renderer = std::make_unique<SceneRenderer>(_backend->Renderer(), _assets->FontPath(false), _assets->FontPath(true));
    // Sprite fonts stay loaded for the run: each is asked for once and then kept by the renderer.
    _renderer->SetSpriteFontResolver([a = _assets.get()](const std::string& key) { return a->LoadAtlas(key); });
}

Engine::~Engine() {
    // Waiting tasks unwind while every service they might touch still exists.
    CancelPendingWork();
    _scheduler.reset();
    _scope.reset();
    _renderer.reset();
    _uiInput.reset();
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

void Engine::BindPlatform(ServiceRegistry& registry) {
    registry.BindInstance<EventBus>(_bus);
    registry.BindInstance<FrameScheduler>(*_scheduler);
    registry.BindInstance<IClock>(*_clock);
    registry.BindInstance<Random>(_random);
    registry.BindInstance<Tweener>(_tweener);
    registry.BindInstance<HttpClient>(*_http);
    registry.BindInstance<Audio>(*_audio);
    registry.BindInstance<Pointer>(_pointer);
    registry.BindInstance<TextInput>(_text);
    registry.BindInstance<SceneRoots>(*_roots);
    registry.BindInstance<Vibration>(*_vibration);
    registry.BindInstance<UiInput>(*_uiInput);
}

bool Engine::Frame(bool draw) {
    bool keepRunning = _backend->PumpEvents(_pointer, _text);
    _clock->BeginFrame();
    _uiInput->Update(_pointer.BeginFrame());
    _text.Dispatch(_clock->RunTime());
    if (_text.HasFocus() != _textActive) {
        _textActive = _text.HasFocus();
        _backend->SetTextInputActive(_textActive);
    }
    _scheduler->RunActions();
    _scheduler->FireTimers();
    _tweener.Update(_clock->FrameTime());
    _http->Poll();
    // On virtual time the network must look instant, or time-outs and retries would run ahead of
    // real replies: a headless frame waits for the replies in flight. A server slower than the
    // limit is left to answer in the background, so it cannot hold a short run for its time-outs.
    if (_backend->Headless()) _http->WaitForReplies(kHeadlessReplyWait);
    if (draw) Draw();
    return keepRunning;
}

void Engine::Draw() {
    _renderer->Render(*_world, *_camera, *_ui, *_uiCamera, _clearColor);
    _backend->Present();
    // Where presenting does not wait for the display, the window still must not spin.
    if (!_backend->Headless()) {
        uint64_t now = SDL_GetTicks64();
        if (_lastPresentMs != 0 && now - _lastPresentMs < kMinFrameMs)
            SDL_Delay(static_cast<uint32_t>(kMinFrameMs - (now - _lastPresentMs)));
        _lastPresentMs = SDL_GetTicks64();
    }
}

void Engine::CancelPendingWork() {
    _tweener.CancelAll();
    _scheduler->CancelAll();
    _http->CancelAll();
}

bool Engine::Screenshot(const std::filesystem::path& file, std::string* error) {
    // Read back before presenting: after a present the window's back buffer is undefined.
    _renderer->Render(*_world, *_camera, *_ui, *_uiCamera, _clearColor);
    bool ok = true;
    try {
        _backend->SaveScreenshot(file);
    } catch (const std::runtime_error& e) {
        Log::Error("screenshot not written: {}", e.what());
        if (error) *error = e.what();
        ok = false;
    }
    _backend->Present();
    return ok;
}

}  // namespace pm
