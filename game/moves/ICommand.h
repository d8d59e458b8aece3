#pragma once
// The command queue: every Add appends one record; the queue drains once per frame.
#include "game/moves/Commands.h"

#include <vector>

namespace pm {

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void AddTouchCommand(CState state, Vec3 position) = 0;
    virtual void AddConnectCommand(CState state, Crood crood) = 0;
    virtual void AddMergeCommand(std::vector<Crood> croods) = 0;
    // `hold` keeps the board locked until the fall has taken the lock itself (the move goes on without a gap).
    virtual void AddFallCommand(std::vector<Crood> croods, BoardLock hold = {}) = 0;
    virtual void AddShuffleCommand() = 0;
    virtual void AddFilterCommand(int filter) = 0;
    virtual void AddDoubleCommand() = 0;
    virtual void AddPostCommand(int len, int p, double score, Crood crood, int ppNodeCount, int amNodeCount) = 0;
    virtual void AddHitCommand() = 0;
    virtual void AddCrashNodeCommand(Crood crood) = 0;
    // The per-frame step, registered with the frame scheduler while the game runs.
    virtual void Loop() = 0;
};

}  // namespace pm
