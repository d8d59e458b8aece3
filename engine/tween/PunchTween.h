#pragma once
// A punch: the value springs out by a vector and swings back with decaying strength to where it began.
//
// DOTween's shape: vibrato × duration swings (at least two), each longer than the one before; odd
// swings go the other way, their reach scaled by elasticity; the last one returns exactly to the start.
// The ease applies within each swing.
#include "engine/core/Math.h"
#include "engine/tween/TweenCore.h"
#include "engine/tween/ValueTween.h"

#include <vector>

namespace pm::detail {

class PunchTween final : public TweenCore {
public:
    PunchTween(NodeAccess<Vec3> access, Vec3 punch, double duration, int vibrato, float elasticity, Ease ease);

    double Duration() const override { return _duration; }
    bool Targets(const Node& node) const override { return TweenCore::Targets(node) || _access.Is(node); }

protected:
    void Start() override;
    void Update(double t) override;

private:
    NodeAccess<Vec3> _access;
    double _duration;
    std::vector<Vec3> _offsets;  // where each swing ends, relative to the start
    std::vector<double> _ends;   // where each swing ends, as a fraction of the duration
    Vec3 _from{};
};

}  // namespace pm::detail
