#include "game/moves/PropCrash.h"

#include "engine/core/Log.h"
#include "game/board/IStage.h"
#include "game/moves/ICommand.h"

#include <exception>

namespace pm {

void PropCrash::OnCrash(Crood coord) { Crash(coord).Detach(); }

Task<void> PropCrash::Crash(Crood coord) {
    co_await BindLifetime(*_lifetime);
    _stage->Lock();
    try {
        auto crash = _stageNode->CrashNode(coord, 200);
        co_await crash;
        _command->AddFallCommand({coord});
    } catch (const TaskCancelled&) {
        throw;  // the game is shutting down with the board
    } catch (const std::exception& e) {
        Log::Error("PropCrash: crash failed: {}", e.what());
    }
    _stage->Unlock();
}

}  // namespace pm
