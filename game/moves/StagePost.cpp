#include "game/moves/StagePost.h"

#include "engine/core/EventBus.h"
#include "game/board/IStage.h"
#include "game/level/ILevel.h"
#include "game/persist/IGlobal.h"
#include "game/reward/IEffect.h"
#include "game/reward/IFxController.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"
#include "game/shell/Utils.h"

namespace pm {

void StagePost::OnPost(int len, int p, double score, Crood crood, int ppNodeCount, int) {
    Level->AddScore(score);
    if (Effect) Effect->PlayMergeEffect(_stageMatrix->GetNodePosition(crood), Utils::ConvertNodeColor(p)).Detach();

    const int step = Level->LevelStep();
    const bool fx = FX && FX->HasFx();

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
        if (Global->AddNonePPStep()) {
            Global->ClearPPStep();
            _eventBus.Publish(EventMagicPP{.PPCount = 1});
        }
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
