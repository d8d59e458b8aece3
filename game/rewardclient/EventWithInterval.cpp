/*
 * Blocks while a counter is above zero.
 */
#include "game/rewardclient/EventWithInterval.h"

#include <algorithm>

namespace pm::RdmNS {

std::optional<std::string> EventWithInterval::Judge() {
    if (_counter == 0) return std::nullopt;
    return "block by interval " + std::to_string(_counter);
}

void EventWithInterval::Count(const CanShowResult& result) {
    // With an interval of 2, refusals take the counter 2, 1, 0 and the third request passes Judge.
    _counter = result.canShow ? _interval : std::max(0, _counter - 1);
}

}  // namespace pm::RdmNS
