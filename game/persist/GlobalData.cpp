/*
 * Converts the sign-in record to and from JSON by hand, so that a missing or null SignRecords
 * loads as an empty list.
 */
#include "game/persist/GlobalData.h"

namespace pm {

void to_json(nlohmann::json& j, const SignData& d) {
    j = nlohmann::json{
        {"Id", d.Id}, {"StartSignTimeStampDays", d.StartSignTimeStampDays}, {"SignRecords", d.SignRecords}};
}

void from_json(const nlohmann::json& j, SignData& d) {
    const SignData defaults;
    d.Id = j.value("Id", defaults.Id);
    d.StartSignTimeStampDays = j.value("StartSignTimeStampDays", defaults.StartSignTimeStampDays);
    // Handled apart from the other fields because reading a null as a vector would throw.
    auto records = j.find("SignRecords");
    if (records == j.end() || records->is_null()) d.SignRecords.clear();
    else d.SignRecords = records->get<std::vector<int32_t>>();
}

}  // namespace pm
