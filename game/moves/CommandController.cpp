/*
 * Queues board changes as records and hands them to the move handlers in the order they were
 * added. The Add methods only append; nothing reaches a handler until Loop drains the queue, which
 * the scheduler calls once the game start event has registered it. Loop takes one record at a time
 * and Dispatch picks the handler from its state. Game end unregisters the loop, a pause only stops
 * the draining, and Dispose cuts every tie for good.
 */
#include "game/moves/CommandController.h"

#include "engine/core/Log.h"
#include "game/shell/Events.h"

#include <exception>
#include <utility>

namespace pm {

// The handlers are borrowed and kept as pointers so that Dispose can clear them. The bus and the
// scheduler are kept as references and used again on disposal, so both must outlive this object.
CommandController::CommandController(TouchHandler& touchHandler, ConnectHandler& connectHandler,
                                     MergeHandler& mergeHandler, FallHandler& fallHandler,
                                     ShuffleHandler& shuffleHandler, FilterHandler& filterHandler,
                                     DoubleHandler& doubleHandler, CrashHandler& crashHandler, HitHandler& hitHandler,
                                     PostHandler& postHandler, EventBus& eventBus, FrameScheduler& scheduler)
    : _touchHandler(&touchHandler),
      _connectHandler(&connectHandler),
      _mergeHandler(&mergeHandler),
      _fallHandler(&fallHandler),
      _shuffleHandler(&shuffleHandler),
      _filterHandler(&filterHandler),
      _doubleHandler(&doubleHandler),
      _crashHandler(&crashHandler),
      _hitHandler(&hitHandler),
      _postHandler(&postHandler),
      _eventBus(eventBus),
      _scheduler(scheduler) {
    _eventBus.Register(EventNames::GameStart, EventBus::kDefaultGroup, this, &CommandController::OnGameStart);
    _eventBus.Register(EventNames::GameEnd, EventBus::kDefaultGroup, this, &CommandController::OnGameEnd);
    _eventBus.Register(EventGamePause::kEventName, EventBus::kDefaultGroup, this, &CommandController::OnGamePause);
}

// The bus and the loop action both hold this object's address, so neither may keep it past this
// point.
CommandController::~CommandController() { Dispose(); }

void CommandController::AddTouchCommand(CState state, Vec3 position) {
    _waitDatas.push_back(std::make_unique<TouchCommand>(state, position));
}

void CommandController::AddConnectCommand(CState state, Crood crood) {
    _waitDatas.push_back(std::make_unique<ConnectCommand>(state, crood));
}

void CommandController::AddMergeCommand(std::vector<Crood> croods) {
    _waitDatas.push_back(std::make_unique<MergeCommand>(std::move(croods)));
}

// The hold moves into the record, so the board stays locked while the fall waits its turn.
void CommandController::AddFallCommand(std::vector<Crood> croods, BoardLock hold) {
    _waitDatas.push_back(std::make_unique<FallCommand>(std::move(croods), std::move(hold)));
}

void CommandController::AddShuffleCommand() { _waitDatas.push_back(std::make_unique<ShufflePropCommand>()); }

void CommandController::AddFilterCommand(int filter) {
    _waitDatas.push_back(std::make_unique<FilterPropCommand>(filter));
}

void CommandController::AddDoubleCommand() { _waitDatas.push_back(std::make_unique<DoublePropCommand>()); }

void CommandController::AddPostCommand(int len, int p, double score, Crood crood, int ppNodeCount,
                                       int amNodeCount) {
    _waitDatas.push_back(std::make_unique<PostCommand>(len, p, score, crood, ppNodeCount, amNodeCount));
}

void CommandController::AddHitCommand() { _waitDatas.push_back(std::make_unique<HitCommand>()); }

void CommandController::AddCrashNodeCommand(Crood crood) {
    _waitDatas.push_back(std::make_unique<PropCrashCommand>(crood));
}

// Records that a handler adds during the drain go to the back and are still handled in the same
// call. With Merge and Post waiting, a Fall queued by the merge handler runs third, after Post.
void CommandController::Loop() {
    // A pause raised by a handler mid-drain holds the rest of the queue as well.
    while (_run && !_disposed && !_waitDatas.empty()) {
        // Taken out of the queue before the dispatch: the record stays alive even if the handler
        // causes the queue to be cleared, and a record that throws is not tried again.
        std::unique_ptr<ICommandData> data = std::move(_waitDatas.front());
        _waitDatas.pop_front();
        try {
            // Any other command first ends the hit state, even a touch. The call sits inside the
            // try, so if it throws, the record itself is not dispatched.
            if (data->State() != CState::Hit) _hitHandler->OnUnHit();
            Dispatch(*data);
        } catch (const std::exception& e) {
            // A failed record is logged and dropped, and the drain goes on with the next one.
            // Exceptions not derived from std::exception still leave Loop.
            Log::Error("CommandController: command {} failed: {}", static_cast<int>(data->State()), e.what());
        }
    }
}

// The state chooses both the handler and the record type to cast to. A record whose type does not
// fit its state gives a null cast and is skipped silently. States whose handler takes no argument
// need no cast.
void CommandController::Dispatch(const ICommandData& data) {
    switch (data.State()) {
        case CState::BeganTouch:
            if (auto* touch = dynamic_cast<const TouchCommand*>(&data)) _touchHandler->OnTouchBegin(touch->Position);
            break;
        case CState::MovedTouch:
            if (auto* touch = dynamic_cast<const TouchCommand*>(&data)) _touchHandler->OnTouchMove(touch->Position);
            break;
        case CState::EndedTouch:
            _touchHandler->OnTouchEnd();
            break;
        case CState::Connected:
            if (auto* connect = dynamic_cast<const ConnectCommand*>(&data))
                _connectHandler->OnConnected(connect->Crood_);
            break;
        case CState::Unconnected:
            _connectHandler->OnUnconnected();
            break;
        case CState::Selected:
            _connectHandler->OnSelected();
            break;
        case CState::Merge:
            if (auto* merge = dynamic_cast<const MergeCommand*>(&data)) _mergeHandler->OnMerge(merge->Croods);
            break;
        case CState::Fall:
            // Only the cells are passed on. The hold stays in the record, which Loop destroys at
            // the end of this pass, so OnFall has to take its own lock before it returns.
            if (auto* fall = dynamic_cast<const FallCommand*>(&data)) _fallHandler->OnFall(fall->Croods);
            break;
        case CState::PropShuffle:
            _shuffleHandler->OnShuffle();
            break;
        case CState::PropFilter:
            if (auto* filter = dynamic_cast<const FilterPropCommand*>(&data)) _filterHandler->OnFilter(filter->Filter);
            break;
        case CState::PropDouble:
            _doubleHandler->OnDouble();
            break;
        case CState::PropCrash:
            if (auto* crash = dynamic_cast<const PropCrashCommand*>(&data)) _crashHandler->OnCrash(crash->Coord);
            break;
        case CState::Hit:
            _hitHandler->OnHit();
            break;
        case CState::Post:
            if (auto* post = dynamic_cast<const PostCommand*>(&data))
                _postHandler->OnPost(post->Len, post->P, post->Score, post->Crood_, post->PPNodeCount,
                                     post->AmNodeCount);
            break;
        case CState::MagicAmazon:
            break;
    }
}

// Records queued before the start are kept and drain first; the hit command goes in behind them.
void CommandController::OnGameStart(const std::any&) {
    _run = true;
    // A second start without an end keeps the one registration: the queue drains once per frame.
    if (!_loopAction) _loopAction = _scheduler.AddAction(0, [this] { Loop(); });
    AddHitCommand();
}

void CommandController::OnGameEnd(const std::any&) {
    _run = false;
    // The id is cleared before the removal, so a second end or a later Dispose removes nothing
    // twice, and the next start registers the loop again.
    if (_loopAction) _scheduler.RemoveAction(*std::exchange(_loopAction, std::nullopt));
}

// Commands added during a pause stay queued until it is lifted. The hit state is ended on resume
// as well as on pause.
void CommandController::OnGamePause(const EventGamePause& payload) {
    _run = !payload.IsPause;
    _hitHandler->OnUnHit();
}

void CommandController::Dispose() {
    if (_disposed) return;
    // Set before the handlers are cleared, so a drain already under way stops at its next check.
    // It also makes the destructor's call harmless after an explicit Dispose.
    _disposed = true;
    _touchHandler = nullptr;
    _connectHandler = nullptr;
    _mergeHandler = nullptr;
    _fallHandler = nullptr;
    _shuffleHandler = nullptr;
    _filterHandler = nullptr;
    _doubleHandler = nullptr;
    _crashHandler = nullptr;
    _hitHandler = nullptr;
    _postHandler = nullptr;
    _waitDatas.clear();
    // Name, group, object and method repeat those given to Register in the constructor; a
    // registration added there needs its removal here.
    _eventBus.Remove(EventNames::GameStart, EventBus::kDefaultGroup, this, &CommandController::OnGameStart);
    _eventBus.Remove(EventNames::GameEnd, EventBus::kDefaultGroup, this, &CommandController::OnGameEnd);
    _eventBus.Remove(EventGamePause::kEventName, EventBus::kDefaultGroup, this, &CommandController::OnGamePause);
    // With its handlers gone the loop has nothing to dispatch to.
    if (_loopAction) _scheduler.RemoveAction(*std::exchange(_loopAction, std::nullopt));
}

}  // namespace pm
