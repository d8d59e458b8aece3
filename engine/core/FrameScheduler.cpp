/*
 * Runs a frame in two calls: RunActions goes through the ordered callbacks, then FireTimers calls
 * due timers and resumes coroutines that wait on a time or a frame. Timer callbacks and coroutine
 * delays share one map sorted by due time, while frame waits sit in their own list, stamped with
 * the frame they began in. A Scope makes one scheduler current, which is how the awaitables find
 * it.
 */
#include "engine/core/FrameScheduler.h"

#include <algorithm>
#include <stdexcept>

namespace pm {
namespace {
FrameScheduler* g_current = nullptr;
}

// Only sets the shared flag: the entry stays in the map until it falls due, and FireTimers then
// discards it. A default-constructed handle has no flag, so the call does nothing.
void TimerHandle::Dispose() {
    if (_cancelled) *_cancelled = true;
}

bool TimerHandle::Pending() const { return _cancelled && !*_cancelled && !*_fired; }

FrameScheduler::FrameScheduler(IClock& clock) : _clock(clock) {}

FrameScheduler::~FrameScheduler() {
    CancelAll();
    if (g_current == this) g_current = nullptr;
}

void FrameScheduler::CancelAll() {
    // Cancelling a wait may unwind tasks that start new waits; keep going until none are left.
    while (!_timers.empty() || !_nextFrame.empty()) {
        // Moved into locals so that a wait begun during cancellation lands in the emptied member
        // and not in the container being walked.
        auto timers = std::move(_timers);
        _timers.clear();
        auto frames = std::move(_nextFrame);
        _nextFrame.clear();
        // Timers made by After have no resumer, so they are dropped here without their callback
        // running.
        for (auto& [key, timer] : timers)
            if (timer.resumer) timer.resumer.Cancel();
        for (auto& [frame, r] : frames) r.Cancel();
    }
}

FrameScheduler::ActionId FrameScheduler::AddAction(int order, std::function<void()> action, Pace pace) {
    auto a = std::make_shared<Action>(Action{_nextActionId++, order, std::move(action), pace});
    if (pace == Pace::EveryFrame) ++_everyFrameActions;
    // upper_bound lands behind equal orders: adding 5 to 0, 5, 10 inserts just before the 10.
    auto pos = std::upper_bound(_actions.begin(), _actions.end(), order,
                                [](int o, const std::shared_ptr<Action>& x) { return o < x->order; });
    _actions.insert(pos, std::move(a));
    return _nextActionId - 1;
}

void FrameScheduler::RemoveAction(ActionId id) {
    auto it = std::find_if(_actions.begin(), _actions.end(), [&](const auto& a) { return a->id == id; });
    if (it == _actions.end()) return;
    (*it)->removed = true;
    if ((*it)->pace == Pace::EveryFrame) --_everyFrameActions;
    _actions.erase(it);
}

void FrameScheduler::RunActions() {
    // Cleared before the actions run, so a request made by one of them still counts in
    // WantsNextFrame.
    _frameRequested = false;
    // A snapshot, so actions may add or remove actions; removed ones are skipped by their flag.
    auto snapshot = _actions;
    for (auto& a : snapshot)
        if (!a->removed) a->fn();
}

TimerHandle FrameScheduler::After(double seconds, std::function<void()> callback) {
    auto cancelled = std::make_shared<bool>(false);
    auto fired = std::make_shared<bool>(false);
    // The sequence number keeps two timers with the same due time as separate keys, fired in
    // creation order.
    _timers.emplace(TimerKey{_clock.RunTime() + seconds, _timerSeq++}, Timer{std::move(callback), {}, cancelled, fired});
    return TimerHandle(cancelled, fired);
}

void FrameScheduler::WaitUntil(double runTime, detail::Resumer resumer) {
    _timers.emplace(TimerKey{runTime, _timerSeq++}, Timer{{}, resumer, nullptr, nullptr});
}

void FrameScheduler::WaitNextFrame(detail::Resumer resumer) {
    _nextFrame.push_back({_clock.FrameCount(), resumer});
}

bool FrameScheduler::WantsNextFrame() const {
    return _everyFrameActions > 0 || !_nextFrame.empty() || _frameRequested;
}

std::optional<double> FrameScheduler::NextDue() const {
    // Cancelled timers linger in the map and are passed over. The resumer is tested first because
    // coroutine waits carry a null flag pointer.
    for (const auto& [key, timer] : _timers)
        if (timer.resumer || !*timer.cancelled) return key.first;
    return std::nullopt;
}

size_t FrameScheduler::FireTimers() {
    size_t fired = 0;
    double now = _clock.RunTime();
    std::vector<TimerKey> due;
    for (auto& [key, timer] : _timers) {
        // Keys ascend by time, so the first one too late ends the scan. At now = 0.9999999995 a
        // timer set for 1.0 is already due.
        if (key.first > now + kDueTolerance) break;
        due.push_back(key);
    }
    // Timers created while these fire wait for a later frame, even when already due.
    for (auto& key : due) {
        // Extracting first keeps the timer alive in the node while its callback changes the map. A
        // key that an earlier callback removed, for example through CancelAll, gives an empty
        // node.
        auto node = _timers.extract(key);
        if (node.empty()) continue;
        Timer& t = node.mapped();
        if (t.resumer) {
            t.resumer.Resume();
            ++fired;
        } else if (!*t.cancelled) {
            *t.fired = true;
            t.callback();
            ++fired;
        }
    }
    // Only waits from earlier frames: one begun in this frame resumes in the next.
    std::vector<detail::Resumer> ready;
    auto frame = _clock.FrameCount();
    // Waiters are collected before any is resumed, since a resumed task may append to this list. A
    // wait stamped 7 stays while the frame count is 7 and leaves at 8.
    std::erase_if(_nextFrame, [&](const auto& w) {
        if (w.first >= frame) return false;
        ready.push_back(w.second);
        return true;
    });
    for (auto& r : ready) r.Resume();
    return fired + ready.size();
}

FrameScheduler& FrameScheduler::Current() {
    if (!g_current) throw std::logic_error("no FrameScheduler is current");
    return *g_current;
}

bool FrameScheduler::HasCurrent() { return g_current != nullptr; }

// Scopes nest by remembering the previous scheduler, so they must end in reverse order of
// creation.
FrameScheduler::Scope::Scope(FrameScheduler& s) : _previous(g_current) { g_current = &s; }
FrameScheduler::Scope::~Scope() { g_current = _previous; }

}  // namespace pm
