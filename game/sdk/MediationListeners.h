#pragma once
// Callbacks of the ad-mediation SDK to the advert SDK, per placement.
#include <string>

namespace pm {

enum class MediationFormat { Rewarded, Interstitial };

// What the mediation SDK knows about a filled advert.
struct MediationAdInfo {
    std::string networkFirmId;
    std::string adSourceId;
    std::string networkPlacementId;
    std::string revenue;  // estimated revenue of the impression in USD, as text
};

// Rewarded and interstitial adverts; only rewarded ones ever receive a reward.
class MediationFullscreenListener {
public:
    virtual ~MediationFullscreenListener() = default;
    virtual void OnAdLoaded(const std::string& placement) = 0;
    virtual void OnAdLoadFailed(const std::string& placement, int code) = 0;
    virtual void OnAdDisplayFailed(const std::string& placement, int code, const MediationAdInfo& info) = 0;
    virtual void OnAdDisplayed(const std::string& placement, const MediationAdInfo& info) = 0;
    virtual void OnAdClicked(const std::string& placement, const MediationAdInfo& info) = 0;
    virtual void OnAdHidden(const std::string& placement, const MediationAdInfo& info) = 0;
    virtual void OnAdReceivedReward(const std::string& placement, const MediationAdInfo& info) = 0;
};

class MediationBannerListener {
public:
    virtual ~MediationBannerListener() = default;
    virtual void OnBannerImpression(const std::string& unitId, const MediationAdInfo& info) = 0;
    virtual void OnBannerClicked(const std::string& unitId, const MediationAdInfo& info) = 0;
};

}  // namespace pm
