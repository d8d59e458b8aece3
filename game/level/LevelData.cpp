/*
 * Converts the level record to and from JSON for storage. Writing puts out each field under its
 * own name, with null standing for a missing board; reading accepts partial documents by taking
 * absent fields from a default-built record.
 */
#include "game/level/LevelData.h"

namespace pm {

void to_json(nlohmann::json& j, const LevelData& d) {
    j = nlohmann::json{{"Id", d.Id},
                       {"Level", d.Level},
                       {"LevelStep", d.LevelStep},
                       {"Score", d.Score},
                       {"Multiple", d.Multiple},
                       {"NodeDbData", nullptr},
                       {"ShufflePropCount", d.ShufflePropCount},
                       {"FilterPropCount", d.FilterPropCount},
                       {"DoublePropCount", d.DoublePropCount},
                       {"MultiplePropCount", d.MultiplePropCount}};
    // The list above has already written null, so the key is present either way. An empty board is
    // saved as an empty array and reads back as a board, not as null.
    if (d.NodeDbData) j["NodeDbData"] = *d.NodeDbData;
}

// Fields missing from an older document keep their defaults.
void from_json(const nlohmann::json& j, LevelData& d) {
    const LevelData defaults;
    // The default covers only an absent key: a key present with null or an unconvertible type
    // makes value() throw.
    d.Id = j.value("Id", defaults.Id);
    d.Level = j.value("Level", defaults.Level);
    d.LevelStep = j.value("LevelStep", defaults.LevelStep);
    d.Score = j.value("Score", defaults.Score);
    d.Multiple = j.value("Multiple", defaults.Multiple);
    auto board = j.find("NodeDbData");
    if (board == j.end() || board->is_null()) d.NodeDbData.reset();
    else d.NodeDbData = board->get<std::vector<NodeDb>>();
    d.ShufflePropCount = j.value("ShufflePropCount", defaults.ShufflePropCount);
    d.FilterPropCount = j.value("FilterPropCount", defaults.FilterPropCount);
    d.DoublePropCount = j.value("DoublePropCount", defaults.DoublePropCount);
    d.MultiplePropCount = j.value("MultiplePropCount", defaults.MultiplePropCount);
}

}  // namespace pm
