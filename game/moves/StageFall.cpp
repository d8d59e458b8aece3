/*
 * Plays the fall that ends a move: OnFall starts the coroutine Fall, which holds the board lock,
 * asks Landing where each tile ends, animates the drops, waits for them, then refills the open
 * slots and saves the matrix. One landing map serves both loops, first to move tiles and then to
 * find the slots that need new ones. Landing touches no members, so StagePost can call it to work
 * out the same board before anything has moved.
 */
#include "game/moves/StageFall.h"

#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "game/board/BoardLock.h"
#include "game/board/IStage.h"
#include "game/persist/IGlobal.h"
#include "game/persist/IWriteable.h"
#include "game/shell/GameConst.h"

#include <exception>

namespace pm {

namespace {
constexpr int kMoveDuration = 444;
constexpr int kStillWait = 120;
constexpr int kRentDuration = 120;
constexpr int kNoConnectCells = 2;
constexpr Vec3 kRentPunch{0.2f, 0.2f, 0.2f};
}  // namespace

// Fall takes its vector by value, so the coroutine owns a copy that outlives the caller's list.
void StageFall::OnFall(const std::vector<Crood>& croods) { Fall(croods).Detach(); }

void StageFall::Dispose() {
    _global = nullptr;
    _writeable = nullptr;
    FallHandler::Dispose();
}

std::vector<std::vector<Crood>> StageFall::Landing(int column, int row, const std::vector<Crood>& emptied) {
    std::vector<std::vector<Crood>> map(column, std::vector<Crood>(row));
    for (int x = 0; x < column; ++x)
        for (int y = 0; y < row; ++y) map[x][y] = {x, y};
    // Cells outside the board are skipped, and a cell listed twice is simply marked twice.
    for (Crood cell : emptied)
        if (cell.x >= 0 && cell.x < column && cell.y >= 0 && cell.y < row) map[cell.x][cell.y] = GameConst::ErrorCrood;
    // Each column is packed in place towards y = 0, which works because slot never runs ahead of
    // y. With five rows and y = 1 and 2 emptied, the tile at 0 stays, 3 lands at 1, 4 lands at 2,
    // and slots 3 and 4 become ErrorCrood.
    for (int x = 0; x < column; ++x) {
        int slot = 0;
        for (int y = 0; y < row; ++y)
            if (map[x][y] != GameConst::ErrorCrood) map[x][slot++] = map[x][y];
        for (int y = slot; y < row; ++y) map[x][y] = GameConst::ErrorCrood;
    }
    return map;
}

Task<void> StageFall::Fall(std::vector<Crood> croods) {
    co_await BindLifetime(*_lifetime);
    // Taken before the record that queued the fall lets its own hold go.
    BoardLock hold(*_stage);
    try {
        const int column = _stage->Column();
        const int row = _stage->Row();
        const auto map = Landing(column, row, croods);

        bool moved = false;
        // Low rows go first: by the time a tile drops into a slot, that slot was emptied by the
        // move or its own tile has already gone lower.
        for (int y = 0; y < row; ++y) {
            for (int x = 0; x < column; ++x) {
                Crood from = map[x][y];
                if (from == GameConst::ErrorCrood || from.y == y) continue;
                _stageNode->FallMoveNode(x, from.y, x, y, kMoveDuration);
                moved = true;
            }
        }
        co_await Delay(moved ? kMoveDuration : kStillWait);

        // The new tiles, the PayPal ball's count and the board land in the store together.
        auto batch = _writeable->Batch();
        // Read once before the loop, because ClearPPStep below resets the count this answer comes
        // from.
        const bool ppDue = _global->CheckNonePPStep();
        int refilled = 0;
        for (int y = 0; y < row; ++y) {
            for (int x = 0; x < column; ++x) {
                if (map[x][y] != GameConst::ErrorCrood) continue;
                // The last argument is true for the first two refills (refilled 0 and 1) and false
                // from the third on.
                int value = _stageMatrix->RandomValue(x, y, refilled < kNoConnectCells);
                ENodeState state = ENodeState::ENormal;
                // At most one ball enters per fall, in the first open slot of the scan: the lowest
                // row, then the smallest x.
                if (refilled == 0 && ppDue) {
                    state = ENodeState::EPPBall;
                    _global->ClearPPStep();
                }
                _stageNode->FallRentNode(state, value, x, y, kRentPunch, kRentDuration);
                ++refilled;
            }
        }
        _stageMatrix->SaveMatrix();
    } catch (const TaskCancelled&) {
        throw;  // the game is shutting down with the board
    } catch (const std::exception& e) {
        Log::Error("StageFall: fall failed: {}", e.what());
    }
}

}  // namespace pm
