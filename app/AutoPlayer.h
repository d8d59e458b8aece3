#pragma once
// A bot that plays moves through the real pointer: press on a tile, drag through a path, release.
#include "engine/core/ServiceRegistry.h"
#include "engine/platform/Pointer.h"
#include "game/shell/Crood.h"

#include <string>
#include <vector>

namespace pm::app {

class AutoPlayer {
public:
    AutoPlayer(ServiceRegistry& registry, Pointer& pointer, int moves);

    // Called before every frame once the game has started; feeds the pointer for that frame.
    void BeforeFrame();
    bool Finished() const { return _state == State::Done; }
    int MovesPlayed() const { return _played; }
    // Why the bot stopped early, or empty.
    const std::string& StopReason() const { return _stopReason; }
    // The board stopped taking input for good (a fault, not the end of the game).
    bool Stuck() const { return _stuck; }

    // The longest path that the board's own rules allow, searched within a budget.
    static std::vector<Crood> FindPath(ServiceRegistry& registry);

private:
    enum class State { Settling, Dragging, Done };
    Vec2 ScreenPointOf(Crood cell);

    ServiceRegistry& _registry;
    Pointer& _pointer;
    int _target;
    int _played = 0;
    State _state = State::Settling;
    int _settledFrames = 0;
    int _waitingFrames = 0;
    bool _stuck = false;
    std::vector<Crood> _path;
    size_t _next = 0;
    std::string _stopReason;
};

}  // namespace pm::app
