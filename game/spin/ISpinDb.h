#pragma once
// The spin's persistent state: the day of the last spin request (the free daily spin) and the coupon guarantee.
#include <cstdint>

namespace pm {

class ISpinDb {
public:
    virtual ~ISpinDb() = default;
    // True when today's free spin (server time in Unix seconds) was used: a spin now needs a rewarded video.
    virtual bool IsNeedAd(int64_t timeStamp) = 0;
    virtual void UpdateFreeTimeStamp(int64_t timeStamp) = 0;
    // Exactly four coupon-less spins in a row: the next spin must land on a coupon.
    virtual bool IsMustRewardCoupon() const = 0;
    virtual void UnGainCouponCounts() = 0;
    virtual void GainCoupon() = 0;
};

}  // namespace pm
