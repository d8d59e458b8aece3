#pragma once
// The advert SDK's adapter over its mediation SDK: what the game may ask of adverts.
#include <string>

namespace pm {

enum class BannerPos { TOP, BOTTOM };

class AdapterInterface {
public:
    virtual ~AdapterInterface() = default;
    // True when an advert of that kind can be shown now.
    virtual bool HasReward() = 0;
    virtual bool HasInterstitial() = 0;
    // `adEntry` is the game's place name; results come back through the listeners of OstrelAd.
    virtual void ShowReward(const std::string& adEntry) = 0;
    virtual void ShowInterstitial(const std::string& adEntry) = 0;
    virtual void ShowOrReShowBanner(BannerPos pos) = 0;
    virtual void HideBanner() = 0;
};

}  // namespace pm
