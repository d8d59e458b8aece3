#pragma once
// Event names of the advert SDK's reports, and the advert kinds they describe.
#include <string>

namespace pm {

struct OstrelEvent {
    static constexpr const char* GAME_START = "game_start";
    static constexpr const char* ATTR_ON = "attr_on";
    static constexpr const char* HEARTBEAT = "heartbeat";
    static constexpr const char* AD_LOAD = "ad_load";
    static constexpr const char* AD_LOAD_FAIL = "ad_load_fail";
    static constexpr const char* AD_SHOW = "ad_show";
    static constexpr const char* AD_SHOW_FAIL = "ad_show_fail";
    static constexpr const char* AD_CLICK = "ad_click";
    static constexpr const char* AD_TYPE_REWARD = "reward";
    static constexpr const char* AD_TYPE_INTERSTITIAL = "interstitial";
    static constexpr const char* AD_TYPE_BANNER = "banner";
};

enum class OstrelAdType : int { reward = 0, interstitial = 1, banner = 2 };

// The kind's name as the reports carry it.
constexpr const char* OstrelAdTypeName(OstrelAdType type) {
    switch (type) {
        case OstrelAdType::reward: return OstrelEvent::AD_TYPE_REWARD;
        case OstrelAdType::interstitial: return OstrelEvent::AD_TYPE_INTERSTITIAL;
        case OstrelAdType::banner: return OstrelEvent::AD_TYPE_BANNER;
    }
    return "";
}

}  // namespace pm
