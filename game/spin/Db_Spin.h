#pragma once
// The spin's record in the collection "DbSpin".
#include <nlohmann/json.hpp>

#include <cstdint>

namespace pm {

struct Db_Spin {
    int32_t Id = 1;
    int64_t LastTimeStampDays = 0;  // day number of the last spin request; 0 before the first
    int32_t UnGainCouponTimes = 0;  // spins in a row that gave no coupon
};

// Fields missing from an older document keep their defaults.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Db_Spin, Id, LastTimeStampDays, UnGainCouponTimes)

}  // namespace pm
