#pragma once
// A pop rule that lets a given percentage of requests through at random.
#include "engine/core/Random.h"
#include "game/rewardclient/BaseEventPopManager.h"

namespace pm::RdmNS {

class EventWithRate final : public BaseEventPopManager {
public:
    EventWithRate(const PopRule& rule, std::unique_ptr<CoinRule> coinRule, int rate, Random& random)
        : BaseEventPopManager(rule, std::move(coinRule)), _rate(rate), _random(random) {}

protected:
    std::optional<std::string> Judge() override;
    void Count(const CanShowResult&) override {}

private:
    int _rate;
    Random& _random;
};

}  // namespace pm::RdmNS
