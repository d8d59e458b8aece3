#include "engine/platform/Engine.h"

#include "engine/core/Log.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/platform/SdlBackend.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace pm {
namespace {

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Engine::Engine(const EngineOptions& options)
    : _random(options.seed), _clearColor(options.clearColor), _startNs(SteadyNs()) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (options.headless) SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(0) != 0) throw std::runtime_error(std::string("SDL: ") + SDL_GetError());

    if (options.headless) {
        _backend = std::make_unique<HeadlessBackend>(options.width, options.height);
    } else {
        _backend = std::make_unique<SdlBackend>(options.title, options.width, options.height, options.renderer);
        // The window shows the game's background at once, before sounds and the game load.
        DrawTarget& target = _backend->Target();
        target.Fill({0, 0, target.Width(), target.Height()},
                    {ToByte(_clearColor.r), ToByte(_clearColor.g), ToByte(_clearColor.b), 255}, false);
        Shown({{{0, 0, _backend->Width(), _backend->Height()}}, true});
    }
    // Fonts are first needed after that frame.
    if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
    if (options.replay) {
        auto clock = std::make_unique<ReplayClock>(options.replay->utcStartMs, options.replay->offsetSeconds);
        _replayClock = clock.get();
        _clock = std::move(clock);
        _http = std::make_unique<HttpClient>(*options.replay->replies);
    } else {
        if (options.headless) {
            _clock = std::make_unique<VirtualClock>();
        } else {
            auto clock = std::make_unique<RealClock>();
            _realClock = clock.get();
            _clock = std::move(clock);
        }
        _http = std::make_unique<HttpClient>();
        // After the first frame, beside the loading of the game, rather than inside the first request.
        _http->LoadInBackground();
    }
    _scheduler = std::make_unique<FrameScheduler>(*_clock);
    _scope = std::make_unique<FrameScheduler::Scope>(*_scheduler);
    _audio = std::make_unique<Audio>(!options.headless);
    _assets = std::make_unique<AssetLoader>(options.assetRoot, _audio.get());
    _world = std::make_unique<Node>("World");
    _ui = std::make_unique<Node>("UI");
    _camera = std::make_unique<GameCamera>(_backend->Width(), _backend->Height());
    _uiCamera = std::make_unique<UICamera>(_backend->Width(), _backend->Height());
    _ui->SetSize(_uiCamera->CanvasSize());
    _roots = std::make_unique<SceneRoots>(SceneRoots{*_world, *_ui, *_camera, *_uiCamera});
    _vibration = std::make_unique<Vibration>([this](int milliseconds) { _backend->Rumble(milliseconds); });
    _uiInput = std::make_unique<UiInput>(*_ui, *_uiCamera);
    _renderer = std::make_unique<SceneRenderer>(_backend->Target(), _assets->FontPath(false), _assets->FontPath(true));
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
    if (_pacing) registry.BindInstance<CallbackPacing>(*_pacing);
}

bool Engine::Frame(bool draw) {
    if (_realClock) AwaitWork();
    Backend::Pumped pumped = _replayClock ? _backend->PumpEvents(_unusedPointer, _unusedText)
                                          : _backend->PumpEvents(_pointer, _text);
    if (_backend->TakeLostFrame()) _lostFrame = true;
    _clock->BeginFrame();
    _uiInput->Update(_pointer.BeginFrame());
    _text.BeginFrame(_clock->RunTime());
    if (_text.HasFocus() != _textActive) {
        _textActive = _text.HasFocus();
        _backend->SetTextInputActive(_textActive);
    }
    _scheduler->RunActions();
    size_t fired = _scheduler->FireTimers();
    bool animating = _tweener.ActiveCount() > 0;
    _tweener.Update(_clock->FrameTime());
    _http->Poll();
    // On virtual time the network must look instant, or time-outs and retries would run ahead of
    // real replies: a headless frame waits for the replies in flight. A server slower than the
    // limit is left to answer in the background, so it cannot hold a short run for its time-outs.
    if (_backend->Headless()) _http->WaitForReplies(kHeadlessReplyWait);
    bool drew = draw && Draw();
    // The pictures of a closed panel leave memory a while after it closed; they decode again when it opens.
    if (drew && _clock->RunTime() >= _nextPixelSweep) {
        _nextPixelSweep = _clock->RunTime() + kPixelSweepSeconds;
        // Freed pictures leave holes inside the heap; give their pages back rather than keep them resident.
        if (_assets->ReleaseHiddenPixels({_world.get(), _ui.get()}) > 0) malloc_trim(0);
    }
    // Work started by input, a timer or an animation's end may show only in the next frame.
    _lastFrameActive = drew || pumped.anyEvent || fired > 0 || animating;
    return pumped.keepRunning;
}

bool Engine::Busy() const {
    return _lastFrameActive || _lostFrame || _tweener.ActiveCount() > 0 || _scheduler->WantsNextFrame() ||
           _http->PendingCount() > 0;
}

void Engine::AwaitWork() {
    // Nothing can sleep longer than this, so a change nobody announced still shows within it.
    constexpr double kLongestSleep = 1.0;
    int64_t now = SteadyNs();
    if (Busy()) {
        int64_t due = _frameStartNs + static_cast<int64_t>(RealClock::kNominalFrame * 1e9);
        if (_frameStartNs != 0 && now < due) SDL_Delay(static_cast<uint32_t>((due - now) / 1'000'000));
    } else {
        double wait = kLongestSleep;
        if (auto next = _scheduler->NextDue()) wait = std::clamp(*next - _realClock->Now(), 0.0, kLongestSleep);
        _backend->WaitForEvent(wait);
        _realClock->ResumeAfterIdle();
    }
    _frameStartNs = SteadyNs();
}

bool Engine::Draw() {
    SceneRenderer::Target target = _lostFrame                ? SceneRenderer::Target::Unknown
                                   : _backend->KeepsFrame() ? SceneRenderer::Target::Kept
                                                            : SceneRenderer::Target::Discarded;
    _backend->PrepareTarget();
    const SceneRenderer::Damage& damage = _renderer->Render(*_world, *_camera, *_ui, *_uiCamera, _clearColor, target);
    _lostFrame = false;
    if (damage.Empty()) return false;
    Shown(damage);
    return true;
}

void Engine::Shown(const SceneRenderer::Damage& damage) {
    _backend->Present(damage);
    if (_framesShown++ == 0)
        Log::Info("first frame shown at {} ms of the wall clock, {:.0f} ms after the engine started", WallClockMs(),
                  (SteadyNs() - _startNs) / 1e6);
}

void Engine::CancelPendingWork() {
    _tweener.CancelAll();
    _scheduler->CancelAll();
    _http->CancelAll();
}

bool Engine::Screenshot(const std::filesystem::path& file, std::string* error) {
    // Read back before presenting: after a present the window's back buffer is undefined.
    auto target = _backend->KeepsFrame() && !_lostFrame ? SceneRenderer::Target::Kept : SceneRenderer::Target::Unknown;
    _backend->PrepareTarget();
    const SceneRenderer::Damage& damage = _renderer->Render(*_world, *_camera, *_ui, *_uiCamera, _clearColor, target);
    _lostFrame = false;
    bool ok = true;
    try {
        _backend->SaveScreenshot(file);
    } catch (const std::runtime_error& e) {
        Log::Error("screenshot not written: {}", e.what());
        if (error) *error = e.what();
        ok = false;
    }
    if (!damage.Empty()) _backend->Present(damage);
    return ok;
}

}  // namespace pm
