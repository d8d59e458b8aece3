#pragma once
// The reward bridge: opens the reward layer and turns named game events into rewards of the client.
#include "game/rewardclient/RdmConfig.h"
#include "game/rewardclient/RdmRecords.h"
#include "game/shell/Crood.h"

#include <any>
#include <optional>
#include <string>

namespace pm {

class IFxController {
public:
    virtual ~IFxController() = default;
    // The configuration the client handed over when the layer opened; none before.
    virtual const std::optional<RdmNS::RdmConfig>& Config() const = 0;
    virtual bool HasFx() const = 0;
    virtual void ShowFreePP() = 0;
    virtual void ShowFreeAM() = 0;
    virtual void ShowMerge() = 0;
    virtual void ShowBigNumber(Crood lastNodeCoord) = 0;
    virtual void ShowLevelPP() = 0;
    virtual void ShowLevelAM() = 0;
    virtual void ShowMergePP() = 0;
    virtual void ShowMergeAM() = 0;
    virtual void ShowPassLevel() = 0;
    virtual void ShowSign(int dayno) = 0;
    // Credits a fixed amount (negative to spend) without the client's rules; publishes nothing.
    virtual void LocalAddMoney(const std::string& currency, float amount) = 0;
    // The client's answer to an event, without acting on it; false when there is no client to ask.
    virtual bool TryGetEventResult(const std::string& currency, const std::string& eventName,
                                   CanShowResult& result) = 0;
    // Asks the client and acts on the answer: credit at once, open the collect panel, or nothing.
    virtual void ShowFxEvent(const std::string& currency, const std::string& eventName, std::any otherInfo = {}) = 0;
    // The same with an answer obtained earlier.
    virtual void ShowFxEvent(const std::string& eventName, const CanShowResult& result, std::any otherInfo = {}) = 0;
};

}  // namespace pm
