#pragma once
// How a looping tween begins its next cycle.
#include <cstdint>

namespace pm {

enum class LoopType : uint8_t {
    // Back to the start values and play again.
    Restart,
    // Go on from the end: each cycle adds the tween's change once more (a turn after a turn).
    Incremental,
};

}  // namespace pm
