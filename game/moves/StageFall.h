#pragma once
// Drops the tiles above emptied cells, refills the board from the bottom row up and saves it.
#include "game/moves/Handlers.h"

#include <tuple>
#include <vector>

namespace pm {

class IGlobal;
class IWriteable;

class StageFall final : public FallHandler {
public:
    using Dependencies = std::tuple<IGlobal, IWriteable>;
    StageFall(IGlobal& global, IWriteable& writeable) : _global(&global), _writeable(&writeable) {}

    void OnFall(const std::vector<Crood>& croods) override;
    void Dispose() override;

    // Where the tiles land once the emptied cells' columns close up: [x][y] is the cell whose tile ends at
    // (x, y), or ErrorCrood for a slot the refill fills. Tiles never change column.
    static std::vector<std::vector<Crood>> Landing(int column, int row, const std::vector<Crood>& emptied);

private:
    Task<void> Fall(std::vector<Crood> croods);

    IGlobal* _global;
    IWriteable* _writeable;
};

}  // namespace pm
