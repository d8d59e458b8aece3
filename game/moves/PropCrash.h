#pragma once
// The crash prop: one tile shrinks away and the column above it falls.
#include "game/moves/Handlers.h"

namespace pm {

class PropCrash final : public CrashHandler {
public:
    void OnCrash(Crood coord) override;

private:
    Task<void> Crash(Crood coord);
};

}  // namespace pm
