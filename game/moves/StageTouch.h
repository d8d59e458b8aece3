#pragma once
// Turns touch commands into the path of a drag, and the release into a merge request.
#include "game/moves/Handlers.h"

#include <list>
#include <tuple>

namespace pm {

class IGlobal;
class Vibration;

class StageTouch final : public TouchHandler {
public:
    using Dependencies = std::tuple<IGlobal, Vibration>;

    StageTouch(IGlobal& global, Vibration& vibration) : _global(&global), _vibration(&vibration) {}

    void OnTouchBegin(Vec3 position) override;
    void OnTouchMove(Vec3 position) override;
    void OnTouchEnd() override;
    void Dispose() override;

    // The path as dragged so far, start cell first.
    const std::list<Crood>& Connects() const { return _connects; }

private:
    bool CanConnect(Crood crood) const;
    bool IsSelectedNode(Crood crood) const;
    // The cell before the last, which a drag goes back onto to drop the last cell.
    bool IsLastNode(Crood crood) const;
    void Vibrate();
    void SetLight(Crood crood, bool on);

    std::list<Crood> _connects;
    bool _touchOnNode = false;
    IGlobal* _global;
    Vibration* _vibration;
};

}  // namespace pm
