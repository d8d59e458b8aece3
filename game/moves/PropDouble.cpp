#include "game/moves/PropDouble.h"

#include "engine/core/FrameScheduler.h"
#include "game/board/BoardLock.h"
#include "game/board/IStage.h"

namespace pm {

namespace {
constexpr int kFlipDuration = 330;
}

void PropDouble::OnDouble() { Double().Detach(); }

Task<void> PropDouble::Double() {
    co_await BindLifetime(*_lifetime);
    // During a move the cells being emptied and refilled would miss the raise or take it twice.
    co_await _stage->WhenUnlocked();
    BoardLock hold(*_stage);
    _stageMatrix->SetAllValues(1);
    _stageNode->DoubleNode(1, Vec3{0, 90, 0}, kFlipDuration);
    _stageMatrix->SaveMatrix();
    // The flips show the raised values half-way: a merge must not start under them.
    co_await Delay(kFlipDuration);
}

}  // namespace pm
