#pragma once
// The phone-prize event's four records, one per collection, each keyed 1.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace pm {

struct IphoneMainData {
    int32_t Id = 1;
    bool IsGetIphone = false;  // the shipping form was sent: the event is over
};

struct IphoneSigninData {
    int32_t Id = 1;
    int64_t StartSignTimeStamp = 0;   // server time of the first sign-in, in Unix seconds
    std::vector<int32_t> SignRecords;  // day numbers signed in, in order, at most one per day
};

struct IphoneLuckData {
    int32_t Id = 1;
    int64_t StartSignTimeStamp = 0;  // despite the name, the day number of the last lucky draw
    int32_t HasLuckTimes = 0;        // draws made on that day
};

struct IphoneTaskData {
    int32_t Id = 1;
    std::vector<std::string> GetTaskNames;  // reward events of the level tasks already rewarded
};

// Fields missing from an older document keep their defaults.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(IphoneMainData, Id, IsGetIphone)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(IphoneSigninData, Id, StartSignTimeStamp, SignRecords)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(IphoneLuckData, Id, StartSignTimeStamp, HasLuckTimes)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(IphoneTaskData, Id, GetTaskNames)

}  // namespace pm
