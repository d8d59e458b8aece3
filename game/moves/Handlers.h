/*
 * Gives the move handlers their shared board access and sets the calls the command queue makes on
 * them. Init has to run before a handler gets its first command, since the pointers are null until
 * then. The calls return nothing, so a handler with work lasting several frames starts a sequence
 * bound to its lifetime and returns at once.
 */
#pragma once
// The move handlers: a common base with the board's faces, and one abstract class per kind of record.
#include "engine/core/Math.h"
#include "engine/core/Task.h"
#include "game/shell/Crood.h"

#include <memory>
#include <vector>

namespace pm {

// Only pointers and references to these are used here, so their headers are left to the handlers'
// source files.
class IStageMatrix;
class IStageNode;
class IStageLine;
class IStage;
class ICommand;
class IAudio;
class ILevel;
class IGlobal;
class IFxController;
class IEffect;

class BaseHandler {
public:
    virtual ~BaseHandler() = default;
    // Stores borrowed pointers; the objects must stay alive until Dispose.
    void Init(IStageMatrix& stageMatrix, IStageNode& stageNode, IStageLine& stageLine, IStage& stage, ICommand& command,
              IAudio& audio) {
        _stageMatrix = &stageMatrix;
        _stageNode = &stageNode;
        _stageLine = &stageLine;
        _stage = &stage;
        _command = &command;
        _audio = &audio;
    }
    // An override has to call this base version too, or the pointers and running sequences outlive
    // the disposal.
    virtual void Dispose() {
        _stageMatrix = nullptr;
        _stageNode = nullptr;
        _stageLine = nullptr;
        _stage = nullptr;
        _command = nullptr;
        _audio = nullptr;
        // Destroying the old Lifetime ends the sequences bound to it. The fresh one keeps the
        // pointer non-null, so the handler can be given to Init again.
        _lifetime = std::make_unique<Lifetime>();
    }

protected:
    // Sequences started by the handler bind to this, so none resumes into a disposed handler.
    std::unique_ptr<Lifetime> _lifetime = std::make_unique<Lifetime>();
    IStageMatrix* _stageMatrix = nullptr;
    IStageNode* _stageNode = nullptr;
    IStageLine* _stageLine = nullptr;
    IStage* _stage = nullptr;
    ICommand* _command = nullptr;
    IAudio* _audio = nullptr;
};

class TouchHandler : public BaseHandler {
public:
    virtual void OnTouchBegin(Vec3 position) = 0;
    virtual void OnTouchMove(Vec3 position) = 0;
    virtual void OnTouchEnd() = 0;
};

class ConnectHandler : public BaseHandler {
public:
    virtual void OnConnected(Crood crood) = 0;
    virtual void OnUnconnected() = 0;
    virtual void OnSelected() = 0;
};

class MergeHandler : public BaseHandler {
public:
    virtual void OnMerge(const std::vector<Crood>& croods) = 0;
};

class FallHandler : public BaseHandler {
public:
    // The caller's lock may go as soon as this returns, so take the board lock before returning.
    virtual void OnFall(const std::vector<Crood>& croods) = 0;
};

class HitHandler : public BaseHandler {
public:
    virtual void OnHit() = 0;
    // Called ahead of each command other than Hit and on each pause event, so it must cope with
    // nothing being active.
    virtual void OnUnHit() = 0;
};

class PostHandler : public BaseHandler {
public:
    virtual void OnPost(int len, int p, double score, Crood crood, int ppNodeCount, int amNodeCount) = 0;
    // Needed in addition to Init. The last two may be null, so test them before use.
    void Setup(ILevel& level, IGlobal& global, IFxController* fx, IEffect* effect) {
        Level = &level;
        Global = &global;
        FX = fx;
        Effect = effect;
    }
    ILevel* Level = nullptr;
    IGlobal* Global = nullptr;
    IFxController* FX = nullptr;  // null until the reward bridge is bound
    IEffect* Effect = nullptr;    // null until the board effects are bound
};

class ShuffleHandler : public BaseHandler {
public:
    virtual void OnShuffle() = 0;
};

class FilterHandler : public BaseHandler {
public:
    virtual void OnFilter(int filter) = 0;
};

class DoubleHandler : public BaseHandler {
public:
    virtual void OnDouble() = 0;
};

class CrashHandler : public BaseHandler {
public:
    virtual void OnCrash(Crood coord) = 0;
};

}  // namespace pm
