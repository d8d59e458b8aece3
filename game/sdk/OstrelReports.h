#pragma once
// The parameters of the advert SDK's advert reports; every value is text.
#include "game/sdk/OstrelCallbackInfo.h"
#include "game/sdk/OstrelEvent.h"

#include <nlohmann/json.hpp>

#include <string>

namespace pm {

// "mediationType", "unitId", "adtype".
nlohmann::ordered_json BuildAdLoad(const std::string& mediationType, const std::string& unitId, OstrelAdType type);
// The load parameters, then "code" and "message".
nlohmann::ordered_json BuildAdLoadFail(const std::string& mediationType, const std::string& unitId,
                                       OstrelAdType type, int code, const std::string& message);
// The callback's extra information, its "network_firm_id", "adsource_id" and "network_placement_id" (only
// when there is a callback record), then the load parameters.
nlohmann::ordered_json BuildAdShow(const std::string& mediationType, const std::string& unitId, OstrelAdType type,
                                   const OstrelCallbackInfo* info);
nlohmann::ordered_json BuildAdClick(const std::string& mediationType, const std::string& unitId, OstrelAdType type,
                                    const OstrelCallbackInfo* info);

}  // namespace pm
