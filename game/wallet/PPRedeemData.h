#pragma once
// The wallet store's records: per cash-out currency the last account entered and the orders placed.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pm {

// One cash-out order, kept inside its currency's document.
struct RedeemAfterInfo {
    std::string ItemName;
    // Server-time Unix seconds: the end of the advert condition.
    int64_t TimeStamp_Condi = 0;
    // 0 while the advert condition is not met; then the end of the processing display.
    int64_t TimeStamp_Des = 0;
    // Rewarded videos granted since the order, counted while the condition is not met.
    int32_t AdNumber = 0;
};

struct PPRedeemData {
    int32_t Id = 1;
    // Null until the account form is first confirmed for the currency.
    std::optional<std::string> RedeemEmail;
    std::vector<RedeemAfterInfo> RedeemItems;
};

void to_json(nlohmann::json& j, const RedeemAfterInfo& r);
void from_json(const nlohmann::json& j, RedeemAfterInfo& r);
void to_json(nlohmann::json& j, const PPRedeemData& d);
void from_json(const nlohmann::json& j, PPRedeemData& d);

}  // namespace pm
