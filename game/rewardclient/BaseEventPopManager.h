#pragma once
// The shared course of a pop rule: judge, take the amount from the coin rule, count the result.
#include "game/rewardclient/CoinRule.h"
#include "game/rewardclient/EventPopManager.h"
#include "game/rewardclient/RdmConfig.h"

#include <memory>
#include <optional>
#include <string>

namespace pm::RdmNS {

class BaseEventPopManager : public EventPopManager {
public:
    BaseEventPopManager(const PopRule& rule, std::unique_ptr<CoinRule> coinRule);

    const std::string& GetEventName() const override { return _eventName; }
    CanShowResult CanShowAndCount(const std::string& currency, bool isFloat, const ValueLimit& valueLimit) override;

protected:
    // The reason the rule blocks this request, or none.
    virtual std::optional<std::string> Judge() = 0;
    // Sees every answer, shown or not.
    virtual void Count(const CanShowResult& result) = 0;

private:
    std::string _eventName;
    PickCondition _pickCondition;
    std::unique_ptr<CoinRule> _coinRule;
};

}  // namespace pm::RdmNS
