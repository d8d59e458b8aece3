#pragma once
// The advert SDK's configuration: the unit ids of its three advert kinds, and the game's hook on it.
#include <functional>
#include <string>

namespace pm {

struct OstrelConfig {
    std::string rewardedUnitId = "pm_rewarded_main";
    std::string interstitialUnitId = "pm_interstitial_main";
    std::string bannerUnitId = "pm_banner_main";

    using Loader = std::function<OstrelConfig(const OstrelConfig&)>;
    // The SDK passes the configuration it loaded through this hook and uses what it returns.
    inline static Loader configLoader;

    // What the SDK uses of a loaded configuration.
    static OstrelConfig Apply(const OstrelConfig& loaded) { return configLoader ? configLoader(loaded) : loaded; }
};

}  // namespace pm
