#pragma once
// Polls the primary pointer once per frame while the game runs and turns it into touch commands.
#include "engine/core/EventBus.h"
#include "engine/core/FrameScheduler.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/UiInput.h"
#include "game/board/IScreen.h"
#include "game/moves/ICommand.h"
#include "game/shell/Events.h"

#include <any>
#include <optional>
#include <tuple>

namespace pm {

class TouchController final : public ITouch {
public:
    using Dependencies = std::tuple<ICamera, ICommand, EventBus, FrameScheduler, Pointer, UiInput>;
    // Before the command queue (order 0), so a touch is handled in the frame it was made.
    static constexpr int kLoopOrder = -1;

    TouchController(ICamera& camera, ICommand& command, EventBus& bus, FrameScheduler& scheduler, Pointer& pointer,
                    UiInput& ui);
    ~TouchController() override;
    TouchController(const TouchController&) = delete;
    TouchController& operator=(const TouchController&) = delete;

    // Stop polling / resume polling; a pause that ends does not open a locked board.
    void Lock() override;
    void Unlock() override;

    bool IsPolling() const override { return _run; }

    void Loop();
    bool Paused() const { return _gameIsPause; }

    void OnGameStart(const std::any& payload);
    void OnGameEnd(const std::any& payload);
    void OnGamePause(const EventGamePause& data);

private:
    Vec3 WorldUnderPointer(Vec2 screen);
    void Refresh() { _run = !_gameIsPause && !_locked; }

    ICamera& _camera;
    ICommand& _command;
    EventBus& _bus;
    FrameScheduler& _scheduler;
    Pointer& _pointer;
    UiInput& _ui;
    // The current touch began on a UI control (a button, an advert): the board does not see it.
    bool _onControl = false;
    bool _run = false;
    bool _gameIsPause = false;
    bool _locked = false;
    std::optional<FrameScheduler::ActionId> _loop;
};

}  // namespace pm
