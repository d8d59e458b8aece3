#pragma once
// The root of the decision tree: one currency pop manager per configured currency.
#include "game/rewardclient/CurrencyPopManager.h"

#include <map>
#include <memory>
#include <string>

namespace pm::RdmNS {

class RdmPopManager {
public:
    RdmPopManager(const RdmConfig& config, const RdmAchievementManager& achievements, Random& random, IClock& clock);

    CanShowResult ShowCollectWithEvent(const std::string& currency, const std::string& eventName);

    const CurrencyPopManager* Find(const std::string& currency) const;

private:
    std::map<std::string, std::unique_ptr<CurrencyPopManager>> _currencies;
};

}  // namespace pm::RdmNS
