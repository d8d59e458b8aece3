#pragma once
// The idle hint: pulses a connectable group until the next command, and returns 5 s after the last one.
#include "engine/core/FrameScheduler.h"
#include "game/moves/Handlers.h"

#include <optional>
#include <set>
#include <tuple>

namespace pm {

class ILine;

class StageHit final : public HitHandler {
public:
    using Dependencies = std::tuple<ILine, FrameScheduler>;
    static constexpr double kIdleSeconds = 5.0;

    StageHit(ILine& line, FrameScheduler& scheduler) : _line(&line), _scheduler(scheduler) {}
    ~StageHit() override;

    void OnHit() override;
    void OnUnHit() override;
    void Dispose() override;

    // A hint line between two cells' tiles; (-100, -100) for either end draws nothing.
    void HitTip(Crood start, Crood end);

private:
    void FireCommand();

    std::optional<std::set<Crood>> _hitCroods;
    TimerHandle _timer;
    ILine* _line;
    FrameScheduler& _scheduler;
};

}  // namespace pm
