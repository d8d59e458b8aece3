#pragma once
// What every advert controller does alike: which unit ids it accepts, and how its events reach the game.
#include "game/sdk/OstrelAd.h"

#include <functional>
#include <string>
#include <type_traits>

namespace pm {

// Shorter ids are placeholders of an unfilled configuration.
inline bool IsUsableUnitId(const std::string& unitId) { return unitId.size() > 3; }

// Calls the game's listener registered now, if there is one.
template <class Listener>
void CallListener(OstrelAd& ad, Listener* (OstrelAd::*listenerOf)() const,
                  const std::type_identity_t<std::function<void(Listener&)>>& call) {
    if (Listener* listener = (ad.*listenerOf)()) call(*listener);
}

}  // namespace pm
