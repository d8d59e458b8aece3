#pragma once
// The bounds a currency's cash rule sets on the next reward, and the parsed cash-rule entries.
#include <string>

namespace pm::RdmNS {

enum class CashRuleManagerType : int { Unknow = 0, CostTotalCashRule = 1, RandCostTotalCashRule = 2 };

inline std::string ToString(CashRuleManagerType type) {
    switch (type) {
        case CashRuleManagerType::CostTotalCashRule:
            return "CostTotalCashRule";
        case CashRuleManagerType::RandCostTotalCashRule:
            return "RandCostTotalCashRule";
        case CashRuleManagerType::Unknow:
            break;
    }
    return "Unknow";
}

// One entry of a cash rule: from a judge value of `minAmount` on, rewards lie in [randMin, randMax].
struct CostTotalParam {
    float minAmount = 0;
    float randMin = 0;
    float randMax = 0;
};

struct ValueLimit {
    CashRuleManagerType cashRuleManagerType = CashRuleManagerType::Unknow;
    float minLimit = 0;
    float maxLimit = 0;
};

}  // namespace pm::RdmNS
