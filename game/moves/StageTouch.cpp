/*
 * Keeps the drag as a list of cells: OnTouchBegin starts it, OnTouchMove adds a connectable cell
 * or takes the last one back, and OnTouchEnd turns two or more cells into a merge command. Each
 * added or removed cell also changes its node's selection and sends a connect command, so list,
 * view and listeners move in step. _touchOnNode gates the moves, so a drag that began off the
 * board builds no path.
 */
#include "game/moves/StageTouch.h"

#include "engine/platform/Vibration.h"
#include "game/board/IStage.h"
#include "game/board/NodeView.h"
#include "game/moves/ICommand.h"
#include "game/persist/IGlobal.h"
#include "game/shell/GameConst.h"
#include "game/ui/IAudio.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace pm {

void StageTouch::OnTouchBegin(Vec3 position) {
    Crood crood = _stageMatrix->GetCrood(position.XY());
    if (crood == GameConst::ErrorCrood || IsSelectedNode(crood)) {
        _touchOnNode = false;
        return;
    }
    // With a crash use in stock, the touch is spent on this cell and starts no path.
    if (_global->PropCrashNumCanUse()) {
        _stage->UseCrashProp(crood);
        _global->UsePropCrash();
        return;
    }
    _touchOnNode = true;
    _audio->PlayConnect(1);
    _connects.push_back(crood);
    _stageNode->SelectNode(crood, 330);
    _command->AddConnectCommand(CState::Connected, crood);
}

void StageTouch::OnTouchMove(Vec3 position) {
    if (!_touchOnNode) return;
    Crood crood = _stageMatrix->GetCrood(position.XY());
    if (crood == GameConst::ErrorCrood) return;
    if (CanConnect(crood) && !IsSelectedNode(crood)) {
        Vibrate();
        // Must come before the push, while back() is still the previous end of the path.
        SetLight(_connects.back(), false);
        _connects.push_back(crood);
        _stageNode->SelectNode(crood, 240);
        _command->AddConnectCommand(CState::Connected, crood);
        _stage->ShowPreview(crood, static_cast<int>(_connects.size()));
    } else if (IsLastNode(crood)) {
        // Stepping back: with a path A, B, C and the finger on B, C is removed, the preview shows
        // a length of 2, and B, now the last cell, is lit again.
        Crood last = _connects.back();
        _connects.pop_back();
        _stageNode->UnselectNode(last, 240);
        _command->AddConnectCommand(CState::Unconnected, last);
        _stage->ShowPreview(crood, static_cast<int>(_connects.size()));
        SetLight(_connects.back(), true);
    }
}

void StageTouch::OnTouchEnd() {
    if (_connects.size() > 1) {
        // The copy keeps drag order, which matters because StageMerge merges into the last cell.
        // It is made before the list is cleared.
        _command->AddMergeCommand(std::vector<Crood>(_connects.begin(), _connects.end()));
        _connects.clear();
    } else if (_connects.size() == 1) {
        // A single cell makes no merge, so it only loses its selection.
        _stageNode->UnselectNode(_connects.front(), 240);
        _connects.clear();
    }
    // Sent on every release, even when no path was started; ErrorCrood stands for no cell.
    _command->AddConnectCommand(CState::Selected, GameConst::ErrorCrood);
    _stage->HidePreview();
}

void StageTouch::Dispose() {
    _connects.clear();
    _global = nullptr;
    _vibration = nullptr;
    TouchHandler::Dispose();
}

bool StageTouch::CanConnect(Crood crood) const {
    return !_connects.empty() &&
           _stageMatrix->CanConnect(static_cast<int>(_connects.size()), _connects.back(), crood);
}

bool StageTouch::IsSelectedNode(Crood crood) const {
    return std::find(_connects.begin(), _connects.end(), crood) != _connects.end();
}

bool StageTouch::IsLastNode(Crood crood) const {
    // The size test also guards the step two back from end(), which needs at least two cells.
    if (_connects.size() <= 1 || crood == _connects.back()) return false;
    return crood == *std::prev(_connects.end(), 2);
}

void StageTouch::Vibrate() {
    // VibrateMute is true when vibration is switched off.
    if (!_global->VibrateMute()) _vibration->Pop();
}

void StageTouch::SetLight(Crood crood, bool on) {
    // A cell may have no view, in which case there is nothing to light.
    NodeView* node = _stageNode->GetNode(crood);
    if (!node) return;
    if (on) {
        node->DoLightTween();
    } else {
        node->DoUnLightTween();
    }
}

}  // namespace pm
