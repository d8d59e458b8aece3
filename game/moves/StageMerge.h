#pragma once
// Merges a released path into its last cell: settlement first, then the animation, then the fall, which
// takes over the board lock the merge holds.
#include "game/moves/Handlers.h"

#include <vector>

namespace pm {

class StageMerge final : public MergeHandler {
public:
    void OnMerge(const std::vector<Crood>& croods) override;

    // The value a merge of tiles worth `score` points makes: the largest power of two not above
    // min(2048, score), and 1 below 2.
    static int MergeValue(double score);

private:
    Task<void> Merge(std::vector<Crood> croods);
};

}  // namespace pm
