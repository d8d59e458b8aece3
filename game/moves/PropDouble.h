#pragma once
// The double prop: every tile's number doubles, once the board is free.
#include "game/moves/Handlers.h"

namespace pm {

class PropDouble final : public DoubleHandler {
public:
    void OnDouble() override;

private:
    Task<void> Double();
};

}  // namespace pm
