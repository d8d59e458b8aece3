#pragma once
// The shuffle prop: slides every tile so the board reads in ascending value from the top left.
#include "game/moves/Handlers.h"

#include <vector>

namespace pm {

class PropShuffle final : public ShuffleHandler {
public:
    void OnShuffle() override;

private:
    Task<void> Shuffle();
    // matrix[x + y * Column]: the cell whose tile goes to (x, y); ErrorCrood where none does.
    void CreateMatrix(std::vector<Crood>& matrix);
    void MoveNodes(const std::vector<Crood>& matrix, int duration1, int duration2);
    // The target of the i-th tile in sorted order: reading order from the top-left cell.
    Crood GetCrood(int idx) const;
};

}  // namespace pm
