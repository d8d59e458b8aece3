/*
 * Keeps the dragged cells in order, so that each new cell is joined to the last one and each step
 * back removes the newest line.
 */
#include "game/moves/StageConnect.h"

#include "game/board/IStage.h"
#include "game/ui/IAudio.h"

#include <iterator>

namespace pm {

void StageConnect::OnConnected(Crood crood) {
    if (_connects.empty()) {
        _connects.push_back(crood);
        return;
    }
    _stageLine->Connected(_connects.back(), crood, _stageNode->GetColor(crood));
    _connects.push_back(crood);
    // The count includes the new cell: the first is silent, the second plays 2.
    _audio->PlayConnect(static_cast<int>(_connects.size()));
}

void StageConnect::OnUnconnected() {
    // The line goes before the cell, because both its ends are read from the list.
    if (_connects.size() > 1) _stageLine->Unconnected(*std::prev(_connects.end(), 2), _connects.back());
    if (!_connects.empty()) _connects.pop_back();
}

void StageConnect::OnSelected() {
    _connects.clear();
    _stageLine->UnconnectedAll();
}

void StageConnect::Dispose() {
    _connects.clear();
    ConnectHandler::Dispose();
}

}  // namespace pm
