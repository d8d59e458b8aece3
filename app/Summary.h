#pragma once
// The JSON line printed at exit: the board, the level and the run's counters.
#include "engine/core/ServiceRegistry.h"

#include <cstdint>
#include <string>

namespace pm::app {

// `boardReady`: the game has started, so its services, the board and its cell records exist.
std::string SummaryLine(ServiceRegistry* registry, bool boardReady, int movesMerged, uint64_t frames,
                        double virtualSeconds);

}  // namespace pm::app
