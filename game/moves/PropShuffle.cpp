/*
 * Rearranges the tiles by value as one locked sequence. CreateMatrix plans which cell's tile goes
 * where, MoveNodes starts the slides, and after they settle the nodes are shuffled to match and
 * the board is saved.
 */
#include "game/moves/PropShuffle.h"

#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "game/board/BoardLock.h"
#include "game/board/IStage.h"
#include "game/shell/GameConst.h"

#include <exception>

namespace pm {

namespace {
constexpr int kSlideDuration = 330;
constexpr int kSquashDuration = 120;
// Equals the slide plus the squash, 330 + 120; raise it if either grows.
constexpr int kSettleWait = 450;
}  // namespace

void PropShuffle::OnShuffle() { Shuffle().Detach(); }

Task<void> PropShuffle::Shuffle() {
    co_await BindLifetime(*_lifetime);
    // A move or another prop in play finishes first: their tiles would fight over the same views.
    co_await _stage->WhenUnlocked();
    BoardLock hold(*_stage);
    try {
        std::vector<Crood> matrix;
        CreateMatrix(matrix);
        MoveNodes(matrix, kSlideDuration, kSquashDuration);
        co_await Delay(kSettleWait);
        _stageNode->ShuffleNode();
        _stageMatrix->SaveMatrix();
    } catch (const TaskCancelled&) {
        throw;  // the game is shutting down with the board
    } catch (const std::exception& e) {
        Log::Error("PropShuffle: shuffle failed: {}", e.what());
    }
}

void PropShuffle::CreateMatrix(std::vector<Crood>& matrix) {
    const int column = _stage->Column();
    // Starts with no source for any cell, so cells left over after the last tile stay marked as
    // empty.
    matrix.assign(static_cast<size_t>(column * _stage->Row()), GameConst::ErrorCrood);
    int i = 0;
    const int maxValue = _stageMatrix->GetMaxValue();
    // Walking the values upwards does the sorting; tiles of equal value keep the order in which
    // the matrix lists them.
    for (int v = _stageMatrix->GetMinValue(); v <= maxValue; ++v) {
        for (Crood cell : _stageMatrix->GetCroodsByValue(v)) {
            Crood target = GetCrood(i++);
            if (target.y < 0) return;  // never more tiles than cells; stop rather than write past the map
            matrix[static_cast<size_t>(target.x + target.y * column)] = cell;
        }
    }
}

void PropShuffle::MoveNodes(const std::vector<Crood>& matrix, int duration1, int duration2) {
    const int column = _stage->Column();
    const int row = _stage->Row();
    for (int y = 0; y < row; ++y) {
        for (int x = 0; x < column; ++x) {
            Crood from = matrix[static_cast<size_t>(x + y * column)];
            // Skips targets without a tile and tiles already in place.
            if (from == GameConst::ErrorCrood || from == Crood{x, y}) continue;
            _stageNode->ShuffleMoveNode(from.x, from.y, x, y, duration1, duration2);
        }
    }
}

// Row 0 is the bottom, so y counts down. With 5 columns and 6 rows, index 7 gives (2, 4), while
// index 30, one past the last cell, gives y = -1, which CreateMatrix takes as its stop.
Crood PropShuffle::GetCrood(int idx) const {
    const int column = _stage->Column();
    return {idx % column, _stage->Row() - 1 - idx / column};
}

}  // namespace pm
