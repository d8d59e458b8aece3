#pragma once
// Owner of the spin's record; every change is written at once.
#include "game/persist/IWriteable.h"
#include "game/spin/Db_Spin.h"
#include "game/spin/ISpinDb.h"

#include <tuple>

namespace pm {

class SpinDbController final : public ISpinDb {
public:
    using Dependencies = std::tuple<IWriteable>;

    // Opens "DbSpin" and loads its record, or inserts a fresh one.
    explicit SpinDbController(IWriteable& writeable);

    bool IsNeedAd(int64_t timeStamp) override;
    void UpdateFreeTimeStamp(int64_t timeStamp) override;
    bool IsMustRewardCoupon() const override;
    void UnGainCouponCounts() override;
    void GainCoupon() override;

    const Db_Spin& Data() const { return _data; }

private:
    void Save();

    Collection<Db_Spin> _collection;
    Db_Spin _data;
};

}  // namespace pm
