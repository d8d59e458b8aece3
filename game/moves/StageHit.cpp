/*
 * Runs the hint as a cycle: OnHit pulses a group taken from the matrix and remembers it, OnUnHit
 * stops the pulse and arms a timer, and the timer asks for the next hit command. The remembered
 * group ties the steps together, since without one OnUnHit leaves the timer unarmed.
 */
#include "game/moves/StageHit.h"

#include "game/board/INode.h"
#include "game/board/IStage.h"
#include "game/moves/ICommand.h"

namespace pm {

namespace {
constexpr Vec3 kHitPunch{0.1f, 0.1f, 0.1f};
constexpr int kHitDuration = 500;
constexpr Crood kNoTip{-100, -100};
}  // namespace

// The timer's callback captures this, so it must be cancelled before the object goes.
StageHit::~StageHit() { _timer.Dispose(); }

void StageHit::OnHit() {
    _hitCroods = _stageMatrix->GetHitCrood();
    if (!_hitCroods) return;
    for (Crood cell : *_hitCroods) _stageNode->HitNode(cell, kHitPunch, kHitDuration);
}

void StageHit::OnUnHit() {
    // Cancelling first makes each new command restart the full wait instead of leaving an earlier
    // timer running.
    _timer.Dispose();
    // Once a search found no move the hint stays off until the next game start asks again.
    if (!_hitCroods) return;
    for (Crood cell : *_hitCroods) _stageNode->UnHitNode(cell);
    _timer = _scheduler.After(kIdleSeconds, [this] { FireCommand(); });
}

void StageHit::FireCommand() {
    if (_command) _command->AddHitCommand();
}

void StageHit::HitTip(Crood start, Crood end) {
    if (start == kNoTip || end == kNoTip) return;
    NodeView* from = _stageNode->GetNode(start);
    NodeView* to = _stageNode->GetNode(end);
    if (!from || !to) return;
    _line->RentLine(_stageMatrix->GetNodePosition(*from), _stageMatrix->GetNodePosition(*to),
                    _stageNode->GetColor(start));
}

void StageHit::Dispose() {
    _timer.Dispose();
    _hitCroods.reset();
    _line = nullptr;
    HitHandler::Dispose();
}

}  // namespace pm
