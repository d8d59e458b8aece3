#include "game/moves/PropDouble.h"

#include "game/board/IStage.h"

namespace pm {

void PropDouble::OnDouble() {
    _stage->Lock();
    _stageMatrix->SetAllValues(1);
    _stageNode->DoubleNode(1, Vec3{0, 90, 0}, 330);
    _stageMatrix->SaveMatrix();
    _stage->Unlock();
}

}  // namespace pm
