/*
 * Books a merge while its tiles are still on the way, so the store already holds the outcome.
 * OnPost opens the batch, Settle updates the score and progress, and SettledBoard projects the
 * board after the merge and fall for the level to save. Settle takes one of two paths: it passes
 * the level and returns, or it counts the move, shows at most one reward and advances the level
 * step.
 */
#include "game/moves/StagePost.h"

#include "engine/core/EventBus.h"
#include "game/board/IStage.h"
#include "game/board/NodeView.h"
#include "game/board/StageController.h"
#include "game/level/ILevel.h"
#include "game/moves/StageFall.h"
#include "game/persist/IWriteable.h"
#include "game/persist/IGlobal.h"
#include "game/reward/IEffect.h"
#include "game/reward/IFxController.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"
#include "game/shell/Utils.h"

namespace pm {

void StagePost::OnPost(int len, int p, double score, Crood crood, int ppNodeCount, int) {
    // A kill finds the move whole or not at all: score, level, step, multiple, counters and board together.
    auto batch = _writeable.Batch();
    Settle(len, p, score, crood, ppNodeCount);
    Level->SaveMatrix(SettledBoard(p, score, crood));
}

std::vector<NodeDb> StagePost::SettledBoard(int p, double score, Crood target) {
    const int column = _stage->Column();
    const int row = _stage->Row();
    // At MaxValue the merged tile bursts, so the target cell empties too. The scan below judges
    // the target by this flag alone and the other cells by a value of 0.
    const bool burst = score >= GameConst::MaxValue;
    std::vector<Crood> emptied;
    for (int y = 0; y < row; ++y)
        for (int x = 0; x < column; ++x)
            if (Crood cell{x, y}; cell == target ? burst : _stageMatrix->GetValue(cell) == 0) emptied.push_back(cell);

    const auto landing = StageFall::Landing(column, row, emptied);
    std::vector<NodeDb> board(static_cast<size_t>(column * row));
    for (int y = 0; y < row; ++y) {
        for (int x = 0; x < column; ++x) {
            // Value and state are read at the source cell but stored at the landing cell. If the
            // target is (2, 3) and only (2, 1) below it was emptied, landing[2][2] is (2, 3), and
            // the entry for (2, 2) receives p.
            const Crood from = landing[x][y];
            if (from == GameConst::ErrorCrood) continue;
            const NodeView* node = _stageNode->GetNode(from);
            ENodeState kind = node ? node->NodeState : ENodeState::ENormal;
            int value = _stageMatrix->GetValue(from);
            // The merge has not been applied to the matrix yet, so the target's new value comes
            // from p and its state from MergeAfterState.
            if (from == target) {
                value = p;
                kind = StageController::MergeAfterState(kind);
            }
            board[static_cast<size_t>(_stageMatrix->GetMatrixIdx(x, y))] = NodeDb{value, static_cast<int32_t>(kind)};
        }
    }
    return board;
}

void StagePost::Settle(int len, int p, double score, Crood crood, int ppNodeCount) {
    Level->AddScore(score);
    if (Effect) Effect->PlayMergeEffect(_stageMatrix->GetNodePosition(crood), Utils::ConvertNodeColor(p)).Detach();

    const int step = Level->LevelStep();
    const bool fx = FX && FX->HasFx();

    // The comparison is strict: a sum equal to LevelPassCount does not pass. On a pass this move's
    // len is not added to the new level's step.
    if (step + len > GameConst::LevelPassCount) {
        if (fx) FX->ShowPassLevel();
        Level->ClearLevelStep();
        Level->LevelUp();
        Level->LevelUpMultiple(false);
        if (Effect) Effect->PlayLevelUpEffect();
        _eventBus.Publish(GameLevelUp(true));
        return;
    }

    if (fx) {
        // This counts the move. When the count reaches its threshold it starts over and one ball
        // is announced.
        if (Global->AddNonePPStep()) {
            Global->ClearPPStep();
            _eventBus.Publish(EventMagicPP{.PPCount = 1});
        }
        // The order sets the priority, and one branch at most runs. CheckIsFirstAM clears its flag
        // when asked, so it stands after the ball test: a path with a ball does not use the flag
        // up.
        if (ppNodeCount >= 1) {
            FX->ShowLevelPP();
            // The balls of the path have left the board.
            _eventBus.Publish(EventMagicPP{.PPCount = -ppNodeCount});
            Global->ClearPPStep();
        } else if (Global->CheckIsFirstAM()) {
            FX->ShowFreeAM();
        } else if (len >= 4) {
            FX->ShowMerge();
        } else if (p >= GameConst::MergePPValue) {
            FX->ShowBigNumber(crood);
        }
    }
    // Added before the event goes out, so a listener that reads the level step sees this move
    // included.
    Level->AddLevelStep(len);
    _eventBus.Publish(GameLevelUp(false));
}

void StagePost::Dispose() {
    Level = nullptr;
    Global = nullptr;
    FX = nullptr;
    Effect = nullptr;
    PostHandler::Dispose();
}

}  // namespace pm
