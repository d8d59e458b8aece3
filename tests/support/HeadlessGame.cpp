/*
 * Runs the real engine and boot without a window and drives them from a test. Nothing advances by
 * itself: each wait is a loop of engine frames with a limit, and input goes through the engine's
 * pointer with a frame after each action. Call Start, or StartShowingTutorial, before using the
 * board.
 */
#include "tests/support/HeadlessGame.h"

#include "engine/core/Log.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"

namespace pm::test {
namespace {

EngineOptions Options(int width, int height, uint64_t seed) {
    EngineOptions o;
    o.headless = true;
    o.width = width;
    o.height = height;
    o.seed = seed;
    o.assetRoot = std::filesystem::path(PM_BINARY_DIR) / "assets";
    return o;
}

}  // namespace

HeadlessGame::HeadlessGame(const std::filesystem::path& dataFolder, Settings settings, int width, int height,
                           uint64_t seed)
    : _engine(std::make_unique<Engine>(Options(width, height, seed))),
      _boot(std::make_unique<Boot>(*_engine, std::move(settings), dataFolder)) {
    Log::SetQuiet(true);
    // Boot continues over the frames run later, so its task is kept in a member.
    _booting = _boot->Start();
}

HeadlessGame::~HeadlessGame() {
    // Boot holds a reference to the engine and must go first.
    _boot.reset();
    _engine.reset();
}

void HeadlessGame::Frames(int n) {
    for (int i = 0; i < n; ++i) _engine->Frame(false);
}

bool HeadlessGame::RunUntil(const std::function<bool()>& done, int maxFrames) {
    // Checks before each frame and once after the last, so a limit of 0 only checks.
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        _engine->Frame(false);
    }
    return done();
}

bool HeadlessGame::Start() {
    if (!StartShowingTutorial()) return false;
    // A new player's first tap closes the tutorial that covers the board.
    if (Node* guide = _engine->UIRoot().Find("UIGuide"); guide && guide->ActiveInHierarchy())
        if (Node* got = guide->Find("Card/Got")) Tap(*got);
    return true;
}

bool HeadlessGame::CloseSignInPop(int maxFrames) {
    Node* daily = nullptr;
    // The condition captures daily by reference and so leaves the found node for the steps below.
    bool shown = RunUntil(
        [&] {
            daily = _engine->UIRoot().Find("UIRdmDaily");
            return daily && daily->ActiveInHierarchy();
        },
        maxFrames);
    if (!shown) return false;
    Frames(30);  // its enter animation
    if (Node* close = daily->Find("Card/BtnClose")) Tap(*close);
    Frames(30);
    return true;
}

bool HeadlessGame::StartShowingTutorial() {
    // There may be no manager yet during the first frames.
    return RunUntil([this] { return _boot->Manager() && _boot->Manager()->Started(); });
}

Vec2 HeadlessGame::ScreenPointOf(const Node& uiNode) {
    const Vec2 canvas = uiNode.WorldPosition();
    const Vec3 screen = _engine->UiCamera().CanvasToScreenPoint({canvas.x, canvas.y, 0});
    return {screen.x, screen.y};
}

void HeadlessGame::Tap(const Node& uiNode) {
    Pointer& pointer = _engine->Input();
    pointer.Press(ScreenPointOf(uiNode));
    // The frame in between lets the game see the press before the release.
    Frames(1);
    pointer.Release(ScreenPointOf(uiNode));
    Frames(1);
}

bool HeadlessGame::Settle(int maxFrames) {
    int quiet = 0;
    return RunUntil(
        [&] {
            // One busy frame restarts the count, so a short gap between two parts of a move does
            // not pass as settled.
            quiet = Get<ITouch>().IsPolling() ? quiet + 1 : 0;
            return quiet >= 3;
        },
        maxFrames);
}

Vec2 HeadlessGame::ScreenPoint(Crood cell) {
    // The registered stage must also implement IStageMatrix.
    auto* matrix = dynamic_cast<IStageMatrix*>(&Get<IStage>());
    Vec3 screen = Get<ICamera>().MainCamera().WorldToScreenPoint(matrix->GetNodePosition(cell));
    return {screen.x, screen.y};
}

void HeadlessGame::Drag(const std::vector<Crood>& path) {
    // An empty path does nothing; three cells take four frames: press, two moves, release.
    if (path.empty()) return;
    Pointer& pointer = _engine->Input();
    pointer.Press(ScreenPoint(path.front()));
    Frames(1);
    for (size_t i = 1; i < path.size(); ++i) {
        pointer.Move(ScreenPoint(path[i]));
        Frames(1);
    }
    pointer.Release(ScreenPoint(path.back()));
    Frames(1);
}

}  // namespace pm::test
