#pragma once
// Advert requests of the game: rewarded videos (with the coupon path), the interstitial and the banner.
// Results come back as "EADEvent" records on the event bus.
#include <string>

namespace pm {

class IGameAD {
public:
    virtual ~IGameAD() = default;
    // With a coupon, EADEvent(placeId, GIVEN) is published before this returns and nothing is shown.
    virtual void ShowRewardAd(const std::string& placeId, bool useCoupon) = 0;
    virtual void ShowInterstitialAD(const std::string& placeId) = 0;
    virtual void ShowWakeup(const std::string& placeId) = 0;
    virtual void ShowIconAD() = 0;
    virtual void HideIconAD() = 0;
    virtual void ShowBannerAD() = 0;
    virtual void HideBannerAD() = 0;
    // Any loaded interstitial counts, whatever the place.
    virtual bool IsInterstitialReady(const std::string& placeId) = 0;
    virtual bool IsRewardReadyAD() = 0;
    // The game runs no A/B tests: every place answers the default value.
    template <class T>
    T GetAbtConfig([[maybe_unused]] const std::string& placeId) {
        return T{};
    }
};

}  // namespace pm
