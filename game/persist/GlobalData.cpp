#include "game/persist/GlobalData.h"

namespace pm {

void to_json(nlohmann::json& j, const GlobalData& d) {
    j = nlohmann::json{{"Id", d.Id},
                       {"IsFristPP", d.IsFristPP},
                       {"IsFirstAM", d.IsFirstAM},
                       {"Mute", d.Mute},
                       {"VibrateMute", d.VibrateMute},
                       {"ThemeId", d.ThemeId},
                       {"FirstEntry", d.FirstEntry},
                       {"NonePPStep", d.NonePPStep},
                       {"UseFreePPTimes", d.UseFreePPTimes},
                       {"ZeroDay", d.ZeroDay},
                       {"FristLoginTimeStamp", d.FristLoginTimeStamp},
                       {"PropDoubleNum", d.PropDoubleNum},
                       {"PropShuffleNum", d.PropShuffleNum},
                       {"PropFilterNum", d.PropFilterNum},
                       {"PropMultipleNum", d.PropMultipleNum},
                       {"PropCrashNum", d.PropCrashNum},
                       {"IsNeedNovice", d.IsNeedNovice}};
}

// Fields missing from an older document keep their defaults.
void from_json(const nlohmann::json& j, GlobalData& d) {
    const GlobalData defaults;
    d.Id = j.value("Id", defaults.Id);
    d.IsFristPP = j.value("IsFristPP", defaults.IsFristPP);
    d.IsFirstAM = j.value("IsFirstAM", defaults.IsFirstAM);
    d.Mute = j.value("Mute", defaults.Mute);
    d.VibrateMute = j.value("VibrateMute", defaults.VibrateMute);
    d.ThemeId = j.value("ThemeId", defaults.ThemeId);
    d.FirstEntry = j.value("FirstEntry", defaults.FirstEntry);
    d.NonePPStep = j.value("NonePPStep", defaults.NonePPStep);
    d.UseFreePPTimes = j.value("UseFreePPTimes", defaults.UseFreePPTimes);
    d.ZeroDay = j.value("ZeroDay", defaults.ZeroDay);
    d.FristLoginTimeStamp = j.value("FristLoginTimeStamp", defaults.FristLoginTimeStamp);
    d.PropDoubleNum = j.value("PropDoubleNum", defaults.PropDoubleNum);
    d.PropShuffleNum = j.value("PropShuffleNum", defaults.PropShuffleNum);
    d.PropFilterNum = j.value("PropFilterNum", defaults.PropFilterNum);
    d.PropMultipleNum = j.value("PropMultipleNum", defaults.PropMultipleNum);
    d.PropCrashNum = j.value("PropCrashNum", defaults.PropCrashNum);
    d.IsNeedNovice = j.value("IsNeedNovice", defaults.IsNeedNovice);
}

void to_json(nlohmann::json& j, const SignData& d) {
    j = nlohmann::json{
        {"Id", d.Id}, {"StartSignTimeStampDays", d.StartSignTimeStampDays}, {"SignRecords", d.SignRecords}};
}

void from_json(const nlohmann::json& j, SignData& d) {
    const SignData defaults;
    d.Id = j.value("Id", defaults.Id);
    d.StartSignTimeStampDays = j.value("StartSignTimeStampDays", defaults.StartSignTimeStampDays);
    auto records = j.find("SignRecords");
    if (records == j.end() || records->is_null()) d.SignRecords.clear();
    else d.SignRecords = records->get<std::vector<int32_t>>();
}

}  // namespace pm
