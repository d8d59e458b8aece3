/*
 * Keeps one CurrencyPopManager for each configured currency and passes pop requests to the one
 * with the matching name.
 */
#include "game/rewardclient/RdmPopManager.h"

#include "engine/core/Log.h"

namespace pm::RdmNS {

RdmPopManager::RdmPopManager(const RdmConfig& config, const RdmAchievementManager& achievements, Random& random,
                             IClock& clock) {
    for (const auto& [name, currency] : config.currencyMap) {
        Log::Info("add CurrencyPopManager {}", name);
        _currencies[name] = std::make_unique<CurrencyPopManager>(currency, achievements, random, clock);
    }
}

CanShowResult RdmPopManager::ShowCollectWithEvent(const std::string& currency, const std::string& eventName) {
    auto found = _currencies.find(currency);
    // Looked up with find, since operator[] would add an empty pointer for an unknown currency.
    if (found == _currencies.end()) return CanShowResult::Fail("not find this currency " + currency);
    return found->second->ShowCollectWithEvent(eventName);
}

const CurrencyPopManager* RdmPopManager::Find(const std::string& currency) const {
    auto found = _currencies.find(currency);
    // The pointer stays owned by the map and is valid only while this manager lives.
    return found == _currencies.end() ? nullptr : found->second.get();
}

}  // namespace pm::RdmNS
