#pragma once
// What every advert controller does alike: which unit ids it accepts, and how its events reach the game.
#include "game/sdk/MainThreadDispatcher.h"
#include "game/sdk/OstrelAd.h"

#include <functional>
#include <string>
#include <type_traits>

namespace pm {

// Shorter ids are placeholders of an unfilled configuration.
inline bool IsUsableUnitId(const std::string& unitId) { return unitId.size() > 3; }

// Calls the game's listener on the main thread; the listener is looked up then, so one set meanwhile still hears it.
template <class Listener>
void PostToListener(MainThreadDispatcher& dispatcher, OstrelAd& ad, Listener* (OstrelAd::*listenerOf)() const,
                    std::type_identity_t<std::function<void(Listener&)>> call) {
    dispatcher.Post([&ad, listenerOf, call = std::move(call)] {
        if (Listener* listener = (ad.*listenerOf)()) call(*listener);
    });
}

}  // namespace pm
