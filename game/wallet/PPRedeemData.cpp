#include "game/wallet/PPRedeemData.h"

namespace pm {

void to_json(nlohmann::json& j, const RedeemAfterInfo& r) {
    j = {{"ItemName", r.ItemName},
         {"TimeStamp_Condi", r.TimeStamp_Condi},
         {"TimeStamp_Des", r.TimeStamp_Des},
         {"AdNumber", r.AdNumber}};
}

void from_json(const nlohmann::json& j, RedeemAfterInfo& r) {
    r.ItemName = j.value("ItemName", std::string());
    r.TimeStamp_Condi = j.value("TimeStamp_Condi", int64_t{0});
    r.TimeStamp_Des = j.value("TimeStamp_Des", int64_t{0});
    r.AdNumber = j.value("AdNumber", int32_t{0});
}

void to_json(nlohmann::json& j, const PPRedeemData& d) {
    j = {{"Id", d.Id}, {"RedeemEmail", nullptr}, {"RedeemItems", d.RedeemItems}};
    if (d.RedeemEmail) j["RedeemEmail"] = *d.RedeemEmail;
}

void from_json(const nlohmann::json& j, PPRedeemData& d) {
    d.Id = j.at("Id").get<int32_t>();
    auto email = j.find("RedeemEmail");
    d.RedeemEmail = email == j.end() || email->is_null() ? std::nullopt : std::optional(email->get<std::string>());
    d.RedeemItems = j.value("RedeemItems", std::vector<RedeemAfterInfo>{});
}

}  // namespace pm
