#pragma once
// The player's global record ("GlobalData") and the seven-day sign-in record ("SignData").
#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace pm {

struct GlobalData {
    int32_t Id = 1;
    bool IsFristPP = true;
    bool IsFirstAM = true;
    bool Mute = false;
    bool VibrateMute = false;
    int32_t ThemeId = 1;
    bool FirstEntry = true;
    int32_t NonePPStep = 0;
    int32_t UseFreePPTimes = 0;
    int64_t ZeroDay = 0;
    int64_t FristLoginTimeStamp = 0;
    int32_t PropDoubleNum = 0;
    int32_t PropShuffleNum = 0;
    int32_t PropFilterNum = 0;
    int32_t PropMultipleNum = 0;
    int32_t PropCrashNum = 0;
    bool IsNeedNovice = true;
};

struct SignData {
    int32_t Id = 1;
    int32_t StartSignTimeStampDays = 0;  // day number of sign-in day 1; 0 = the week has not started
    std::vector<int32_t> SignRecords;    // day numbers signed, in the order they were signed
};

enum class ESignStaus : int { ESignSuc = 0, ESignFail = 1, ESignCannt = 2, ESignToday = 3 };

// Fields missing from an older document keep their defaults.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GlobalData, Id, IsFristPP, IsFirstAM, Mute, VibrateMute, ThemeId,
                                                FirstEntry, NonePPStep, UseFreePPTimes, ZeroDay, FristLoginTimeStamp,
                                                PropDoubleNum, PropShuffleNum, PropFilterNum, PropMultipleNum,
                                                PropCrashNum, IsNeedNovice)
void to_json(nlohmann::json& j, const SignData& d);
void from_json(const nlohmann::json& j, SignData& d);

}  // namespace pm
