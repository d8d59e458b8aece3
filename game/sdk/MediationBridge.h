#pragma once
// What the advert SDK's controllers share over the mediation SDK: its advert record in the SDK's form, and
// the wait before a failed load is tried again.
#include "game/sdk/MediationListeners.h"
#include "game/sdk/OstrelCallbackInfo.h"

#include <algorithm>

namespace pm {

inline OstrelCallbackInfo ToCallbackInfo(const MediationAdInfo& info) {
    return OstrelCallbackInfo{.networkFirmId = info.networkFirmId,
                              .adsourceId = info.adSourceId,
                              .networkPlacementId = info.networkPlacementId,
                              .extra = {{"revenue", info.revenue}}};
}

// 2 to the power min(6, retryAttempt) seconds: 2, 4, 8, 16, 32, then 64 s for every further failure.
inline double RetryDelaySeconds(int retryAttempt) { return static_cast<double>(1 << std::clamp(retryAttempt, 0, 6)); }

}  // namespace pm
