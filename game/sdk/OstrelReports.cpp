/*
 * Builds the JSON parameters of the load, load failure, show and click reports. All four go
 * through one helper, which puts the callback's details first when there is a record and the
 * common fields after them. The load reports pass no record, so they carry the common fields
 * alone, to which a failure adds its code and message.
 */
#include "game/sdk/OstrelReports.h"

namespace pm {
namespace {

nlohmann::ordered_json WithCallbackInfo(const std::string& mediationType, const std::string& unitId,
                                        OstrelAdType type, const OstrelCallbackInfo* info) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    if (info) {
        // Extras go in first so that the fixed fields win: an extra named "unitId" is overwritten
        // below by the real unit id, though it keeps its earlier place in the order.
        for (const auto& [key, value] : info->extra) params[key] = value;
        params["network_firm_id"] = info->networkFirmId;
        params["adsource_id"] = info->adsourceId;
        params["network_placement_id"] = info->networkPlacementId;
    }
    params["mediationType"] = mediationType;
    params["unitId"] = unitId;
    params["adtype"] = OstrelAdTypeName(type);
    return params;
}

}  // namespace

nlohmann::ordered_json BuildAdLoad(const std::string& mediationType, const std::string& unitId, OstrelAdType type) {
    return WithCallbackInfo(mediationType, unitId, type, nullptr);
}

nlohmann::ordered_json BuildAdLoadFail(const std::string& mediationType, const std::string& unitId,
                                       OstrelAdType type, int code, const std::string& message) {
    auto params = BuildAdLoad(mediationType, unitId, type);
    // Sent as text like the other values, so 204 becomes "204".
    params["code"] = std::to_string(code);
    params["message"] = message;
    return params;
}

nlohmann::ordered_json BuildAdShow(const std::string& mediationType, const std::string& unitId, OstrelAdType type,
                                   const OstrelCallbackInfo* info) {
    return WithCallbackInfo(mediationType, unitId, type, info);
}

nlohmann::ordered_json BuildAdClick(const std::string& mediationType, const std::string& unitId, OstrelAdType type,
                                    const OstrelCallbackInfo* info) {
    return WithCallbackInfo(mediationType, unitId, type, info);
}

}  // namespace pm
