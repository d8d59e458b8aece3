/*
 * Passes a request only when its fresh draw is below _rate; a draw equal to _rate blocks.
 */
#include "game/rewardclient/EventWithRate.h"

namespace pm::RdmNS {

std::optional<std::string> EventWithRate::Judge() {
    int r = _random.Range(0, 100);
    if (r < _rate) return std::nullopt;
    return "block by rate " + std::to_string(r) + " " + std::to_string(_rate);
}

}  // namespace pm::RdmNS
