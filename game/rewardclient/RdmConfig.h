#pragma once
// The reward configuration as the server sends it: currencies with their items, pop rules and cash rule.
#include "game/rewardclient/RdmRecords.h"

#include <string>
#include <utility>
#include <vector>

namespace pm::RdmNS {

struct PopRule {
    // "event_with_rate", "event_with_interval" or "event_with_cooldown".
    std::string name;
    PickCondition pickCondition = PickCondition::ad;
    // A percentage, a count of requests or seconds, by rule kind.
    std::string param;
    std::string eventName;
    // "fixed_coin"; anything else draws a random amount.
    std::string coinRuleName;
    std::string coinNum;
};

struct CashRule {
    // "cost_total" or "rand_cost_total".
    std::string name;
    // "minAmount,randMin,randMax" each, in ascending order of minAmount.
    std::vector<std::string> rules;
};

struct CurrencyConfig {
    std::string currency;
    bool isFloat = false;
    std::vector<RdmItem> items;
    std::vector<PopRule> popRules;
    CashRule cashRule;
};

struct RdmConfig {
    bool isSuccess = false;
    // Currencies in configuration order; a later one of the same name replaced the earlier in place.
    std::vector<std::pair<std::string, CurrencyConfig>> currencyMap;

    const CurrencyConfig* Find(const std::string& currency) const {
        for (const auto& [name, config] : currencyMap)
            if (name == currency) return &config;
        return nullptr;
    }
};

}  // namespace pm::RdmNS
