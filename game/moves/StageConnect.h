#pragma once
// Draws the lines between the cells of a drag and plays its connect sound.
#include "game/moves/Handlers.h"

#include <list>

namespace pm {

class StageConnect final : public ConnectHandler {
public:
    void OnConnected(Crood crood) override;
    void OnUnconnected() override;
    void OnSelected() override;
    void Dispose() override;

private:
    std::list<Crood> _connects;
};

}  // namespace pm
