#pragma once
// Advert requests of the game: rewarded videos (with the coupon path), the interstitial and the banner.
#include <string>

namespace pm {

class IGameAD {
public:
    virtual ~IGameAD() = default;
    virtual void ShowRewardAd(const std::string& placeId, bool useCoupon) = 0;
    virtual bool IsRewardReadyAD() = 0;
    virtual void ShowBannerAD() = 0;
};

}  // namespace pm
