#include "game/moves/StageMerge.h"

#include "engine/core/Log.h"
#include "game/board/BoardLock.h"
#include "game/board/IStage.h"
#include "game/board/NodeView.h"
#include "game/moves/ICommand.h"
#include "game/shell/GameConst.h"
#include "game/ui/IAudio.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>

namespace pm {

namespace {
constexpr Vec3 kOne{1, 1, 1};
constexpr int kReturnDuration = 120;
constexpr int kUnselectDuration = 240;
}  // namespace

void StageMerge::OnMerge(const std::vector<Crood>& croods) {
    if (croods.size() < 2) return;
    Merge(croods).Detach();
}

int StageMerge::MergeValue(double score) {
    auto m = static_cast<int64_t>(std::min(static_cast<double>(GameConst::MaxValue), score));
    int p = 1;
    while ((int64_t{1} << (p + 1)) <= m) ++p;
    return p;
}

Task<void> StageMerge::Merge(std::vector<Crood> croods) {
    co_await BindLifetime(*_lifetime);
    // A prop that took the board in the frame of the release changes the tiles under the path: the release
    // is not merged.
    if (_stage->Locked()) {
        Log::Info("StageMerge: a prop holds the board; the released path is not merged");
        for (int y = 0; y < _stage->Row(); ++y)
            for (int x = 0; x < _stage->Column(); ++x) _stageNode->UnselectNode({x, y}, kUnselectDuration);
        co_return;
    }
    // The move holds the board from here to the end of its refill: the fall takes this hold over.
    BoardLock hold(*_stage);
    _audio->PlayMerge(1);
    bool fallQueued = false;
    try {
        const Crood target = croods.back();
        const Vec3 targetPos = _stageMatrix->GetNodePosition(target);
        double score = 0;
        int ppNodeCount = 0;
        int amNodeCount = 0;
        for (Crood cell : croods) {
            score += _stageNode->GetScore(cell);
            if (const NodeView* node = _stageNode->GetNode(cell)) {
                if (node->NodeState == ENodeState::EPPBall) ++ppNodeCount;
                if (node->NodeState == ENodeState::EAMBall) ++amNodeCount;
            }
        }
        const int p = MergeValue(score);
        // Settlement runs in this frame, while the tiles are still flying; it also saves the move.
        _command->AddPostCommand(static_cast<int>(croods.size()), p, score, target, ppNodeCount, amNodeCount);

        std::vector<Crood> emptied(croods.begin(), croods.end() - 1);
        for (Crood cell : emptied) _stageNode->MergeReturnNode(cell, targetPos, kOne, kReturnDuration);
        if (score >= GameConst::MaxValue) {
            auto burst = _stageNode->MergeNodeOnMaxValue(p, targetPos, target, 200, 1000, 7);
            co_await burst;
            _command->AddFallCommand(croods, std::move(hold));
        } else {
            auto merge = _stageNode->MergeNode(p, target, kOne, kReturnDuration, kReturnDuration);
            co_await merge;
            _command->AddFallCommand(emptied, std::move(hold));
        }
        fallQueued = true;
    } catch (const TaskCancelled&) {
        throw;  // the game is shutting down with the board
    } catch (const std::exception& e) {
        Log::Error("StageMerge: merge failed: {}", e.what());
        // Cells already emptied would stay holes for good without a fall to refill them.
        if (!fallQueued) {
            std::vector<Crood> holes;
            std::copy_if(croods.begin(), croods.end(), std::back_inserter(holes),
                         [this](Crood cell) { return _stageMatrix->GetValue(cell) == GameConst::ErrorValue; });
            if (!holes.empty()) _command->AddFallCommand(holes, std::move(hold));
        }
    }
}

}  // namespace pm
