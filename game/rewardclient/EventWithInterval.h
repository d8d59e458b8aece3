#pragma once
// A pop rule that, after each shown reward, blocks the next `interval` requests.
#include "game/rewardclient/BaseEventPopManager.h"

namespace pm::RdmNS {

class EventWithInterval final : public BaseEventPopManager {
public:
    EventWithInterval(const PopRule& rule, std::unique_ptr<CoinRule> coinRule, int interval)
        : BaseEventPopManager(rule, std::move(coinRule)), _interval(interval) {}

protected:
    std::optional<std::string> Judge() override;
    void Count(const CanShowResult& result) override;

private:
    int _interval;
    int _counter = 0;
};

}  // namespace pm::RdmNS
