/*
 * Declares the queue that stands between the code asking for a board change and the handler
 * carrying it out. Callers use the ICommand side to append records, while the event bus switches
 * draining on and off and the scheduler drives Loop. The handlers are borrowed, the waiting
 * records are owned.
 */
#pragma once
// The command queue: collects every board change and dispatches it, once per frame, to its handler.
#include "engine/core/EventBus.h"
#include "engine/core/FrameScheduler.h"
#include "game/moves/Commands.h"
#include "game/moves/Handlers.h"
#include "game/moves/ICommand.h"

#include <any>
#include <deque>
#include <memory>
#include <optional>
#include <tuple>

namespace pm {

// A forward declaration is enough here, since the payload is only taken by reference.
struct EventGamePause;

class CommandController final : public ICommand {
public:
    using Dependencies = std::tuple<TouchHandler, ConnectHandler, MergeHandler, FallHandler, ShuffleHandler,
                                    FilterHandler, DoubleHandler, CrashHandler, HitHandler, PostHandler, EventBus,
                                    FrameScheduler>;

    CommandController(TouchHandler& touchHandler, ConnectHandler& connectHandler, MergeHandler& mergeHandler,
                      FallHandler& fallHandler, ShuffleHandler& shuffleHandler, FilterHandler& filterHandler,
                      DoubleHandler& doubleHandler, CrashHandler& crashHandler, HitHandler& hitHandler,
                      PostHandler& postHandler, EventBus& eventBus, FrameScheduler& scheduler);
    ~CommandController() override;
    // Copying is barred because the bus and the scheduler hold this object's address.
    CommandController(const CommandController&) = delete;
    CommandController& operator=(const CommandController&) = delete;

    void AddTouchCommand(CState state, Vec3 position) override;
    void AddConnectCommand(CState state, Crood crood) override;
    void AddMergeCommand(std::vector<Crood> croods) override;
    void AddFallCommand(std::vector<Crood> croods, BoardLock hold = {}) override;
    void AddShuffleCommand() override;
    void AddFilterCommand(int filter) override;
    void AddDoubleCommand() override;
    void AddPostCommand(int len, int p, double score, Crood crood, int ppNodeCount, int amNodeCount) override;
    void AddHitCommand() override;
    void AddCrashNodeCommand(Crood crood) override;
    // Drains until the queue is empty, a pause comes in or the controller is disposed.
    void Loop() override;

    // Drops the handlers and the waiting records and leaves the event bus and the frame loop.
    void Dispose();

private:
    void OnGameStart(const std::any& payload);
    void OnGameEnd(const std::any& payload);
    void OnGamePause(const EventGamePause& payload);
    void Dispatch(const ICommandData& data);

    // True from the start, yet nothing drains before the game start event registers the loop.
    bool _run = true;
    bool _disposed = false;
    // Oldest record at the front; records are held through their base class and destroyed after
    // dispatch.
    std::deque<std::unique_ptr<ICommandData>> _waitDatas;
    // Borrowed, and null after Dispose.
    TouchHandler* _touchHandler;
    ConnectHandler* _connectHandler;
    MergeHandler* _mergeHandler;
    FallHandler* _fallHandler;
    ShuffleHandler* _shuffleHandler;
    FilterHandler* _filterHandler;
    DoubleHandler* _doubleHandler;
    CrashHandler* _crashHandler;
    HitHandler* _hitHandler;
    PostHandler* _postHandler;
    EventBus& _eventBus;
    FrameScheduler& _scheduler;
    // Holds a value exactly while the loop is registered, which guards against a second
    // registration.
    std::optional<FrameScheduler::ActionId> _loopAction;
};

}  // namespace pm
