#pragma once
// The advert SDK's shared ad object: its adapter, and the game's listeners its callbacks go to.
#include "game/sdk/AdapterInterface.h"
#include "game/sdk/OstrelListeners.h"

#include <stdexcept>

namespace pm {

class OstrelAd {
public:
    explicit OstrelAd(AdapterInterface* adapter = nullptr) : _adapter(adapter) {}

    void SetAdapter(AdapterInterface& adapter) { _adapter = &adapter; }
    AdapterInterface& Adapter() const {
        if (!_adapter) throw std::logic_error("OstrelAd has no adapter");
        return *_adapter;
    }

    // A listener stays registered until replaced; null unregisters.
    void SetOstrelRewardedVideoListener(OstrelRewardedVideoListener* listener) { _rewarded = listener; }
    void SetOstrelInterstitialAdListener(OstrelInterstitialAdListener* listener) { _interstitial = listener; }
    void SetOstrelBannerAdListener(OstrelBannerAdListener* listener) { _banner = listener; }
    OstrelRewardedVideoListener* RewardedVideoListener() const { return _rewarded; }
    OstrelInterstitialAdListener* InterstitialAdListener() const { return _interstitial; }
    OstrelBannerAdListener* BannerAdListener() const { return _banner; }

private:
    AdapterInterface* _adapter;
    OstrelRewardedVideoListener* _rewarded = nullptr;
    OstrelInterstitialAdListener* _interstitial = nullptr;
    OstrelBannerAdListener* _banner = nullptr;
};

}  // namespace pm
