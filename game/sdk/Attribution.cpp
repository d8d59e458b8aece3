/*
 * Reports the install's network once, when a frame-time timer fires, and passes it to the
 * registered listeners. The listener list and the result live in a shared block owned by
 * Attribution, while tokens only watch it weakly. A token can therefore outlive the Attribution
 * object, and its Reset then finds nothing to remove.
 */
#include "game/sdk/Attribution.h"

#include "engine/core/Log.h"
#include "game/sdk/OstrelEvent.h"

#include <algorithm>

namespace pm {

struct Attribution::ListenerToken::Shared {
    AttributionInfo pending;
    std::optional<AttributionInfo> reported;
    std::vector<std::pair<uint64_t, Listener>> listeners;
    // Starts at 1, leaving 0 for a token that holds no registration.
    uint64_t nextId = 1;
};

Attribution::ListenerToken& Attribution::ListenerToken::operator=(ListenerToken&& o) noexcept {
    if (this != &o) {
        // The registration held so far ends before the other token's is taken over; without this
        // its listener would stay with no token to remove it.
        Reset();
        _shared = std::move(o._shared);
        _id = std::exchange(o._id, 0);
    }
    return *this;
}

void Attribution::ListenerToken::Reset() {
    if (auto shared = _shared.lock()) {
        std::erase_if(shared->listeners, [id = _id](const auto& entry) { return entry.first == id; });
    }
    _shared.reset();
    _id = 0;
}

Attribution::Attribution(FrameScheduler& scheduler, const Settings& settings, OstrelReporter& reporter)
    : _reporter(reporter), _shared(std::make_shared<ListenerToken::Shared>()) {
    _shared->pending.network = settings.attribution.network;
    _timer = scheduler.After(settings.attribution.delaySeconds, [this] { Report(); });
}

// The timer's callback captures this, so it must not fire after destruction.
Attribution::~Attribution() { _timer.Dispose(); }

Attribution::ListenerToken Attribution::SetAttributionInfoListener(Listener listener) {
    uint64_t id = _shared->nextId++;
    ListenerToken token(_shared, id);
    if (_shared->reported) {
        // A copy, so the listener's argument stays valid even if the listener destroys this
        // object. The returned token then matches no entry, and resetting it removes nothing.
        AttributionInfo info = *_shared->reported;
        listener(info);
    } else {
        _shared->listeners.emplace_back(id, std::move(listener));
    }
    return token;
}

const std::optional<AttributionInfo>& Attribution::Reported() const { return _shared->reported; }

void Attribution::Report() {
    // Set before any listener runs, so one registered from inside a listener is answered at once
    // instead of joining the list being worked through.
    _shared->reported = _shared->pending;
    Log::Info("attribution reported: network {}", _shared->pending.network);
    _reporter.Report(OstrelEvent::ATTR_ON, {{"network", _shared->pending.network}});
    // Each listener hears it once. A listener may drop others (or this object) while it runs, so each
    // one is looked up again before it is called.
    std::shared_ptr<ListenerToken::Shared> shared = _shared;
    AttributionInfo info = *shared->reported;
    std::vector<uint64_t> ids;
    for (const auto& entry : shared->listeners) ids.push_back(entry.first);
    for (uint64_t id : ids) {
        auto found = std::find_if(shared->listeners.begin(), shared->listeners.end(),
                                  [id](const auto& entry) { return entry.first == id; });
        // With ids 1, 2 and 3, if listener 1 resets the token of 2, then 2 is not found here and 3
        // is still called.
        if (found == shared->listeners.end()) continue;
        // Moved out and erased before the call, so a listener that resets its own token does not
        // destroy the function that is running.
        Listener listener = std::move(found->second);
        shared->listeners.erase(found);
        listener(info);
    }
}

}  // namespace pm
