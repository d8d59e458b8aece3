#pragma once
// Records of the reward service client that travel outside it: status, cash-out items and pop answers.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pm {

enum class RdmStatus : int { NOT_INIT = 0, INITING = 1, RDM_OPEN = 2, RDM_CLOSE = 3 };

// The status's name ("RDM_OPEN"), as run reports print it.
inline const char* ToString(RdmStatus status) {
    switch (status) {
        case RdmStatus::NOT_INIT: return "NOT_INIT";
        case RdmStatus::INITING: return "INITING";
        case RdmStatus::RDM_OPEN: return "RDM_OPEN";
        case RdmStatus::RDM_CLOSE: return "RDM_CLOSE";
    }
    return "NOT_INIT";
}

// How the player takes a popped reward.
enum class PickCondition : int { ad = 0, direct = 1, doubleRule = 2, nopop = 3 };

enum class CoinRuleType : int { Rand = 0, Fixed = 1, Unknow = 2 };

struct RdmItemCondition {
    std::string name;
    int32_t value = 0;
    std::string textId;
    std::string op;

    // The client's current counter of this name ("active_day", "cp_level", "show_ad_number") is at
    // least `value`; any other name counts as 0.
    bool IsReach() const;
};

// A cash-out item of a currency; `value` is its threshold in the currency's unit.
struct RdmItem {
    std::string currency;
    std::string name;
    float value = 0;
    std::vector<RdmItemCondition> conditions;

    // The balance covers the threshold and every condition is reached.
    bool CanBuy() const;
};

// The client's answer to a pop request for a named game event.
struct CanShowResult {
    std::string currency;
    bool isFloat = false;
    bool canShow = false;
    std::string reason;
    PickCondition pickCondition = PickCondition::ad;
    CoinRuleType coinRuleType = CoinRuleType::Unknow;
    float value = 0;

    static CanShowResult Success(std::string currency, bool isFloat, PickCondition pickCondition,
                                 CoinRuleType coinRuleType, float value) {
        return {std::move(currency), isFloat, true, "", pickCondition, coinRuleType, value};
    }
    static CanShowResult Fail(std::string reason) {
        CanShowResult r;
        r.reason = std::move(reason);
        return r;
    }
};

}  // namespace pm
