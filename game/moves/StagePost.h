#pragma once
// Settles a merged move: score, level bar or level pass, PayPal-ball bookkeeping and the move's reward;
// the move's progress and its board as the fall will leave it land in the store in one batch.
#include "game/level/LevelData.h"
#include "game/moves/Handlers.h"

#include <tuple>
#include <vector>

namespace pm {

class EventBus;
class IWriteable;

class StagePost final : public PostHandler {
public:
    using Dependencies = std::tuple<EventBus, IWriteable>;
    StagePost(EventBus& eventBus, IWriteable& writeable) : _eventBus(eventBus), _writeable(writeable) {}

    void OnPost(int len, int p, double score, Crood crood, int ppNodeCount, int amNodeCount) override;
    void Dispose() override;

    // The board once the merge into `target` (value p) has played and the columns have closed up; the slots the
    // refill fills are empty. The path's other cells read 0 from the moment the merge starts.
    std::vector<NodeDb> SettledBoard(int p, double score, Crood target);

private:
    void Settle(int len, int p, double score, Crood crood, int ppNodeCount);

    EventBus& _eventBus;
    IWriteable& _writeable;
};

}  // namespace pm
