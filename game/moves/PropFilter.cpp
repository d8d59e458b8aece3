/*
 * Removes every tile of one value: waits for a free board, locks it, shrinks the tiles together,
 * then queues a fall for the emptied cells.
 */
#include "game/moves/PropFilter.h"

#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "game/board/BoardLock.h"
#include "game/board/IStage.h"
#include "game/moves/ICommand.h"

#include <exception>

namespace pm {

namespace {
constexpr int kShrinkDuration = 330;
}

void PropFilter::OnFilter(int filter) { Filter(filter).Detach(); }

Task<void> PropFilter::Filter(int filter) {
    co_await BindLifetime(*_lifetime);
    co_await _stage->WhenUnlocked();
    BoardLock hold(*_stage);
    try {
        std::vector<Crood> removed = _stageMatrix->GetCroodsByValue(filter);
        for (Crood cell : removed) _stageNode->FilterReturnNode(cell, Vec3{0, 0, 0}, kShrinkDuration);
        // The shrinks all start together, so one wait covers them, however many there are.
        co_await Delay(kShrinkDuration);
        _stageMatrix->SaveMatrix();
        // The lock travels with the fall; if a step before this throws, it is released here
        // instead.
        _command->AddFallCommand(removed, std::move(hold));
    } catch (const TaskCancelled&) {
        throw;  // the game is shutting down with the board
    } catch (const std::exception& e) {
        Log::Error("PropFilter: filter failed: {}", e.what());
    }
}

}  // namespace pm
