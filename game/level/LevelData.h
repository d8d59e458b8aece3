#pragma once
// The player's progress on the board and the saved board, as stored in "LevelData".
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace pm {

// The saved form of one cell.
struct NodeDb {
    int32_t P = 0;           // value exponent; 0 or less means an empty cell
    int32_t ENodeState = 0;  // the tile's kind, as the number of ENodeState
    bool operator==(const NodeDb&) const = default;
};

struct LevelData {
    int32_t Id = 1;
    int32_t Level = 1;
    int32_t LevelStep = 0;
    double Score = 0;
    int32_t Multiple = 1;
    std::optional<std::vector<NodeDb>> NodeDbData;  // null until the first board is made
    int32_t ShufflePropCount = 0;
    int32_t FilterPropCount = 0;
    int32_t DoublePropCount = 0;
    int32_t MultiplePropCount = 0;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(NodeDb, P, ENodeState)
// Written by hand: the json library reads no std::optional, and a missing or null board is no board.
void to_json(nlohmann::json& j, const LevelData& d);
void from_json(const nlohmann::json& j, LevelData& d);

}  // namespace pm
