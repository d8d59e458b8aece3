/*
 * Keeps one record with the number of the last day a spin was asked for and a count of prizes
 * since the last coupon. The spin screen queries it before a spin and reports the outcome
 * afterwards.
 */
#include "game/spin/SpinDbController.h"

#include "game/persist/OpenOrCreate.h"
#include "game/persist/TimeHelper.h"
#include "game/shell/GameConst.h"

namespace pm {

SpinDbController::SpinDbController(IWriteable& writeable)
    : _data(OpenOrCreate(writeable, "DbSpin", _collection, Db_Spin{})) {}

bool SpinDbController::IsNeedAd(int64_t timeStamp) {
    // Day numbers are compared, not elapsed hours, so the answer flips when the number changes.
    return TimeHelper::TimeStampToDays(timeStamp) == _data.LastTimeStampDays;
}

void SpinDbController::UpdateFreeTimeStamp(int64_t timeStamp) {
    _data.LastTimeStampDays = TimeHelper::TimeStampToDays(timeStamp);
    Save();
}

bool SpinDbController::IsMustRewardCoupon() const { return _data.UnGainCouponTimes == GameConst::Spin_CouponTimes; }

void SpinDbController::UnGainCouponCounts() {
    ++_data.UnGainCouponTimes;
    Save();
}

void SpinDbController::GainCoupon() {
    _data.UnGainCouponTimes = 0;
    Save();
}

void SpinDbController::Save() { _collection.Update(_data); }

}  // namespace pm
