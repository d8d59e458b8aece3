#pragma once
// Settles a merged move: score, level bar or level pass, PayPal-ball bookkeeping and the move's reward.
#include "game/moves/Handlers.h"

#include <tuple>

namespace pm {

class EventBus;

class StagePost final : public PostHandler {
public:
    using Dependencies = std::tuple<EventBus>;

    explicit StagePost(EventBus& eventBus) : _eventBus(eventBus) {}

    void OnPost(int len, int p, double score, Crood crood, int ppNodeCount, int amNodeCount) override;
    void Dispose() override;

private:
    EventBus& _eventBus;
};

}  // namespace pm
