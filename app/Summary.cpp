/*
 * Builds the one line of JSON that describes a finished run. Level and board entries appear only
 * if the game is ready and the registry yields their services, while the move count, reward
 * status, balances, frame count and virtual time are written either way. Keys come out in the
 * order they are assigned here, since the object is an ordered_json.
 */
#include "app/Summary.h"

#include "game/board/INode.h"
#include "game/board/IStage.h"
#include "game/level/ILevel.h"
#include "game/rewardclient/RdmApi.h"

#include <nlohmann/json.hpp>

namespace pm::app {

std::string SummaryLine(ServiceRegistry* registry, bool boardReady, int movesMerged, uint64_t frames,
                        double virtualSeconds) {
    nlohmann::ordered_json s;
    // Only a started game has its services made; asking a failed one would build them now.
    bool ready = registry && boardReady;
    ILevel* level = ready ? registry->TryGet<ILevel>() : nullptr;
    IStage* stage = ready ? registry->TryGet<IStage>() : nullptr;
    INode* nodes = ready ? registry->TryGet<INode>() : nullptr;
    if (level) {
        s["level"] = level->Level();
        s["levelStep"] = level->LevelStep();
        s["score"] = level->Score();
        s["multiple"] = level->Multiple();
    }
    s["moves"] = movesMerged;
    if (stage && nodes) {
        s["rows"] = stage->Row();
        auto board = nlohmann::json::array(), kinds = nlohmann::json::array();
        // Cells go out row by row, so with 5 columns cell (2, 1) is entry 1 * 5 + 2 = 7. The same
        // index in both arrays means the same cell.
        for (int y = 0; y < stage->Row(); ++y)
            for (int x = 0; x < stage->Column(); ++x) {
                NodeData d = nodes->GetNodeData(x, y);
                board.push_back(d.P);
                kinds.push_back(static_cast<int>(d.NodeState));
            }
        s["board"] = board;
        s["kinds"] = kinds;
    }
    s["rewardStatus"] = pm::ToString(RdmNS::RdmApi::GetRdmStatus());
    auto balances = nlohmann::ordered_json::object();
    for (const std::string& currency : RdmNS::RdmApi::GetAllCurrency())
        balances[currency] = RdmNS::RdmApi::GetCash(currency);
    s["balances"] = balances;
    s["frames"] = frames;
    s["virtualSeconds"] = virtualSeconds;
    return s.dump();
}

}  // namespace pm::app
