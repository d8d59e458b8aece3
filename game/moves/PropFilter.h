#pragma once
// The filter prop: every tile of one value shrinks away and the board falls into the gaps.
#include "game/moves/Handlers.h"

#include <vector>

namespace pm {

class PropFilter final : public FilterHandler {
public:
    void OnFilter(int filter) override;

private:
    Task<void> Filter(int filter);
};

}  // namespace pm
