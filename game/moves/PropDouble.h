#pragma once
// The double prop: every tile's number doubles.
#include "game/moves/Handlers.h"

namespace pm {

class PropDouble final : public DoubleHandler {
public:
    void OnDouble() override;
};

}  // namespace pm
