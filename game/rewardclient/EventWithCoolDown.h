#pragma once
// A pop rule that lets a reward through only once `interval` seconds of device time passed since the last.
#include "engine/core/Clock.h"
#include "game/rewardclient/BaseEventPopManager.h"

#include <cstdint>

namespace pm::RdmNS {

class EventWithCoolDown final : public BaseEventPopManager {
public:
    EventWithCoolDown(const PopRule& rule, std::unique_ptr<CoinRule> coinRule, int interval, IClock& clock)
        : BaseEventPopManager(rule, std::move(coinRule)), _interval(interval), _clock(clock) {}

protected:
    std::optional<std::string> Judge() override;
    void Count(const CanShowResult& result) override;

private:
    int64_t Now() const;

    int _interval;
    IClock& _clock;
    int64_t _lastShown = 0;
};

}  // namespace pm::RdmNS
