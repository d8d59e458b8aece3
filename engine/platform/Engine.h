#pragma once
// The platform's services for one run, and the frame: pointer, actions, timers, tweens, web, drawing.
#include "engine/assets/AssetLoader.h"
#include "engine/core/CallbackPacing.h"
#include "engine/core/Clock.h"
#include "engine/core/EventBus.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Random.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/io/HttpClient.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Backend.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/RendererChoice.h"
#include "engine/platform/SceneRenderer.h"
#include "engine/platform/SceneRoots.h"
#include "engine/platform/TextInput.h"
#include "engine/platform/UiInput.h"
#include "engine/platform/Vibration.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/tween/Tweener.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace pm {

// A replay's engine: time and web replies come from a recording, and the window's own input is ignored.
struct EngineReplay {
    int64_t utcStartMs = 0;
    int32_t offsetSeconds = 0;
    HttpReplies* replies = nullptr;
};

struct EngineOptions {
    bool headless = true;
    int width = 1080;
    int height = 1920;
    uint64_t seed = 1;
    std::filesystem::path assetRoot;
    std::string title = "Pathmerge";
    RendererMode renderer = RendererMode::Auto;
    Rgba clearColor{0.09f, 0.11f, 0.16f, 1.f};
    std::optional<EngineReplay> replay;
};

class Engine {
public:
    explicit Engine(const EngineOptions& options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool Headless() const { return _backend->Headless(); }
    int ScreenWidth() const { return _backend->Width(); }
    int ScreenHeight() const { return _backend->Height(); }

    IClock& Clock() { return *_clock; }
    // The clock a replay sets frame by frame; null outside a replay.
    ReplayClock* ReplayTime() { return _replayClock; }
    FrameScheduler& Scheduler() { return *_scheduler; }
    EventBus& Bus() { return _bus; }
    Random& Rng() { return _random; }
    Tweener& Tweens() { return _tweener; }
    HttpClient& Http() { return *_http; }
    Audio& Sound() { return *_audio; }
    AssetLoader& Assets() { return *_assets; }
    // Headless runs drive it directly; windowed runs feed it from the window's events.
    Pointer& Input() { return _pointer; }
    // Typed text and editing keys: from the window's keyboard, scripted headless.
    TextInput& Text() { return _text; }
    Node& WorldRoot() { return *_world; }
    Node& UIRoot() { return *_ui; }
    GameCamera& Camera() { return *_camera; }
    UICamera& UiCamera() { return *_uiCamera; }
    Vibration& Vibrator() { return *_vibration; }
    UiInput& UiClicks() { return *_uiInput; }

    // Puts the platform's services into the registry, so that controllers can receive them.
    void BindPlatform(ServiceRegistry& registry);
    // A recording's or a replay's pacing of callbacks from other threads; set before BindPlatform.
    void SetCallbackPacing(CallbackPacing* pacing) { _pacing = pacing; }

    // Runs one frame; draws it when `draw` is set and the scene changed. False once the user has asked to quit.
    // A window first sleeps: a frame's time while anything moves, else until input or the next timer.
    bool Frame(bool draw);
    // Frames drawn and shown so far.
    uint64_t FramesShown() const { return _framesShown; }
    // Draws the current scene and writes it as a PNG. On failure logs the reason, puts it in
    // `error` when given, and returns false.
    bool Screenshot(const std::filesystem::path& file, std::string* error = nullptr);
    // Ends every task waiting on a tween, a delay, a frame or a web reply with TaskCancelled, so that
    // nothing resumes into game objects about to be destroyed. Call before destroying the game.
    void CancelPendingWork();

private:
    // Whether something draws or waits for the next frame: then the window runs at its frame rate.
    bool Busy() const;
    void AwaitWork();
    bool Draw();
    void Shown(const SceneRenderer::Damage& damage);

    std::unique_ptr<Backend> _backend;
    std::unique_ptr<IClock> _clock;
    ReplayClock* _replayClock = nullptr;
    CallbackPacing* _pacing = nullptr;
    std::unique_ptr<FrameScheduler> _scheduler;
    std::unique_ptr<FrameScheduler::Scope> _scope;
    EventBus _bus;
    Random _random;
    Tweener _tweener;
    std::unique_ptr<HttpClient> _http;
    std::unique_ptr<Audio> _audio;
    std::unique_ptr<AssetLoader> _assets;
    Pointer _pointer;
    TextInput _text;
    // Where a replay's window events go: its input follows the recording only.
    Pointer _unusedPointer;
    TextInput _unusedText;
    bool _textActive = false;
    std::unique_ptr<Node> _world;
    std::unique_ptr<Node> _ui;
    std::unique_ptr<GameCamera> _camera;
    std::unique_ptr<UICamera> _uiCamera;
    std::unique_ptr<SceneRoots> _roots;
    std::unique_ptr<Vibration> _vibration;
    std::unique_ptr<UiInput> _uiInput;
    std::unique_ptr<SceneRenderer> _renderer;
    Rgba _clearColor;
    RealClock* _realClock = nullptr;  // the window's clock; none headless
    bool _lastFrameActive = true;
    bool _lostFrame = true;
    uint64_t _framesShown = 0;
    int64_t _frameStartNs = 0;
    int64_t _startNs;
    double _nextPixelSweep = 0;
    static constexpr double kPixelSweepSeconds = 10.0;
    // Real time a headless run waits for one reply before it lets virtual time run on without it.
    static constexpr std::chrono::milliseconds kHeadlessReplyWait{1000};
};

}  // namespace pm
