#pragma once
// The listeners through which the advert SDK reports rewarded, interstitial and banner adverts to the
// game. The SDK calls them on the main thread; every callback gets the SDK's unit id and its record.
#include "game/sdk/OstrelCallbackInfo.h"

#include <string>

namespace pm {

class OstrelRewardedVideoListener {
public:
    virtual ~OstrelRewardedVideoListener() = default;
    virtual void onRewardedVideoAdPlayStart(const std::string& unitId, const OstrelCallbackInfo& info) = 0;
    virtual void onRewardedVideoAdPlayFail(const std::string& unitId, int code, const OstrelCallbackInfo& info) = 0;
    // `isReward`: the player watched long enough to earn the reward.
    virtual void onRewardedVideoAdPlayClosed(const std::string& unitId, const OstrelCallbackInfo& info,
                                             bool isReward) = 0;
    virtual void onRewardedVideoAdPlayClicked(const std::string& unitId, const OstrelCallbackInfo& info) = 0;
};

class OstrelInterstitialAdListener {
public:
    virtual ~OstrelInterstitialAdListener() = default;
    virtual void onInterstitialAdShow(const std::string& unitId, const OstrelCallbackInfo& info) = 0;
    virtual void onInterstitialAdClose(const std::string& unitId, const OstrelCallbackInfo& info) = 0;
    virtual void onInterstitialAdClick(const std::string& unitId, const OstrelCallbackInfo& info) = 0;
};

class OstrelBannerAdListener {
public:
    virtual ~OstrelBannerAdListener() = default;
    virtual void onAdImpress(const std::string& unitId, const OstrelCallbackInfo& info) = 0;
    virtual void onAdClick(const std::string& unitId, const OstrelCallbackInfo& info) = 0;
};

}  // namespace pm
