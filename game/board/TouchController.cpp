/*
 * Game events and board locks feed two flags, paused and locked, which Refresh combines into _run.
 * The scheduler calls Loop each frame between game start and game end, and Loop sends commands
 * only while _run is set.
 */
#include "game/board/TouchController.h"

#include "game/shell/GameConst.h"

namespace pm {

TouchController::TouchController(ICamera& camera, ICommand& command, EventBus& bus, FrameScheduler& scheduler,
                                 Pointer& pointer, UiInput& ui)
    : _camera(camera), _command(command), _bus(bus), _scheduler(scheduler), _pointer(pointer), _ui(ui) {
    const std::string group = EventBus::kDefaultGroup;
    _bus.Register(EventNames::GameStart, group, this, &TouchController::OnGameStart);
    _bus.Register(EventNames::GameEnd, group, this, &TouchController::OnGameEnd);
    _bus.Register(EventGamePause::kEventName, group, this, &TouchController::OnGamePause);
}

// The bus and the scheduler hold callbacks into this object, so all of them are withdrawn before
// it goes.
TouchController::~TouchController() {
    const std::string group = EventBus::kDefaultGroup;
    _bus.Remove(EventNames::GameStart, group, this, &TouchController::OnGameStart);
    _bus.Remove(EventNames::GameEnd, group, this, &TouchController::OnGameEnd);
    _bus.Remove(EventGamePause::kEventName, group, this, &TouchController::OnGamePause);
    if (_loop) _scheduler.RemoveAction(*_loop);
}

void TouchController::Lock() {
    _locked = true;
    Refresh();
}

void TouchController::Unlock() {
    _locked = false;
    Refresh();
}

void TouchController::OnGameStart(const std::any&) {
    _gameIsPause = false;
    Refresh();
    // "GameStart" comes again after every board reset; one poll per frame is enough.
    if (!_loop) _loop = _scheduler.AddAction(kLoopOrder, [this] { Loop(); });
}

void TouchController::OnGameEnd(const std::any&) {
    _run = false;
    // Keeps a later Unlock from setting _run again through Refresh.
    _gameIsPause = true;
    if (_loop) _scheduler.RemoveAction(*_loop);
    _loop.reset();
}

void TouchController::OnGamePause(const EventGamePause& data) {
    _gameIsPause = data.IsPause;
    Refresh();
}

Vec3 TouchController::WorldUnderPointer(Vec2 screen) {
    const Vec3 world = _camera.GameScreenToWorldPoint({screen.x, screen.y, 0});
    return {world.x, world.y, GameConst::NodeDepth};
}

void TouchController::Loop() {
    if (!_run) return;
    const PointerState& state = _pointer.State();
    // Decided only on the press and kept until release, so a drag that leaves a button still does
    // not reach the board.
    if (state.down) _onControl = _ui.ControlAt(state.position) != nullptr;
    if (_onControl) {
        if (state.up) _onControl = false;
        return;
    }
    // Separate tests, not a chain: a press and release within one frame sends both a begin and an
    // end.
    if (state.down) _command.AddTouchCommand(CState::BeganTouch, WorldUnderPointer(state.position));
    if (state.held) _command.AddTouchCommand(CState::MovedTouch, WorldUnderPointer(state.position));
    if (state.up) _command.AddTouchCommand(CState::EndedTouch, Vec3(GameConst::ErrorPosition));
}

}  // namespace pm
