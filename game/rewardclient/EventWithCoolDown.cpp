/*
 * Judges and records cooldowns in whole seconds, converted from the clock's milliseconds.
 */
#include "game/rewardclient/EventWithCoolDown.h"

#include "game/rewardclient/RdmBase.h"

namespace pm::RdmNS {

int64_t EventWithCoolDown::Now() const {
    return RdmBase::ToTimestamp(std::chrono::system_clock::time_point(std::chrono::milliseconds(_clock.UtcNowMs())));
}

std::optional<std::string> EventWithCoolDown::Judge() {
    int64_t now = Now();
    // The comparison is strict: shown at 100 with an interval of 30, the rule still blocks at 130
    // and opens at 131.
    if (_lastShown + _interval < now) return std::nullopt;
    return "block by time " + std::to_string(_lastShown) + " " + std::to_string(_interval) + " " + std::to_string(now);
}

void EventWithCoolDown::Count(const CanShowResult& result) {
    if (result.canShow) _lastShown = Now();
}

}  // namespace pm::RdmNS
