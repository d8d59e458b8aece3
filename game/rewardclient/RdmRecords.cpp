/*
 * Decides whether an item can be cashed out by comparing its threshold and conditions with the
 * client's live counters in RdmApi.
 */
#include "game/rewardclient/RdmRecords.h"

#include "game/rewardclient/RdmApi.h"

#include <algorithm>

namespace pm {

bool RdmItemCondition::IsReach() const {
    int current = 0;
    if (name == "active_day") {
        current = RdmNS::RdmApi::GetDayActive();
    } else if (name == "cp_level") {
        current = RdmNS::RdmApi::GetLevel();
    } else if (name == "show_ad_number") {
        current = RdmNS::RdmApi::GetShowAdNumber();
    }
    return current >= value;
}

bool RdmItem::CanBuy() const {
    if (RdmNS::RdmApi::GetCash(currency) < value) return false;
    // An item without conditions passes, as all_of is true for an empty range.
    return std::all_of(conditions.begin(), conditions.end(), [](const RdmItemCondition& c) { return c.IsReach(); });
}

}  // namespace pm
