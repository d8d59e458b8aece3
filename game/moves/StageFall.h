#pragma once
// Drops the tiles above emptied cells, refills the board from the bottom row up and saves it.
#include "game/moves/Handlers.h"

#include <tuple>
#include <vector>

namespace pm {

class IGlobal;

class StageFall final : public FallHandler {
public:
    using Dependencies = std::tuple<IGlobal>;

    explicit StageFall(IGlobal& global) : _global(&global) {}

    void OnFall(const std::vector<Crood>& croods) override;
    void Dispose() override;

private:
    Task<void> Fall(std::vector<Crood> croods);

    IGlobal* _global;
};

}  // namespace pm
