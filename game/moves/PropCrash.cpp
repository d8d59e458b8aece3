#include "game/moves/PropCrash.h"

#include "engine/core/Log.h"
#include "game/board/BoardLock.h"
#include "game/board/IStage.h"
#include "game/moves/ICommand.h"

#include <exception>

namespace pm {

void PropCrash::OnCrash(Crood coord) { Crash(coord).Detach(); }

Task<void> PropCrash::Crash(Crood coord) {
    co_await BindLifetime(*_lifetime);
    co_await _stage->WhenUnlocked();
    // Handed to the fall, so the board stays locked from the crash to the end of the refill.
    BoardLock hold(*_stage);
    try {
        auto crash = _stageNode->CrashNode(coord, 200);
        co_await crash;
        _command->AddFallCommand({coord}, std::move(hold));
    } catch (const TaskCancelled&) {
        throw;  // the game is shutting down with the board
    } catch (const std::exception& e) {
        Log::Error("PropCrash: crash failed: {}", e.what());
    }
}

}  // namespace pm
