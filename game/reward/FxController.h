#pragma once
// The bridge to the reward client: opens it on install attribution and turns game events into rewards.
#include "engine/core/EventBus.h"
#include "engine/core/Random.h"
#include "engine/core/Task.h"
#include "game/reward/IFxController.h"
#include "game/sdk/Attribution.h"
#include "game/sdk/DeviceInfo.h"
#include "game/shell/UIRdmCollectData.h"

#include <tuple>

namespace pm {

class FxController final : public IFxController {
public:
    using Dependencies = std::tuple<EventBus, StaticInfo, Attribution, Random>;

    FxController(EventBus& bus, StaticInfo& staticInfo, Attribution& attribution, Random& random);

    const std::optional<RdmNS::RdmConfig>& Config() const override { return _config; }
    bool HasFx() const override;
    void ShowFreePP() override;
    void ShowFreeAM() override;
    void ShowMerge() override;
    void ShowBigNumber(Crood lastNodeCoord) override;
    void ShowLevelPP() override;
    void ShowLevelAM() override;
    void ShowMergePP() override;
    void ShowMergeAM() override;
    void ShowPassLevel() override;
    void ShowSign(int dayno) override;
    void LocalAddMoney(const std::string& currency, float amount) override;
    bool TryGetEventResult(const std::string& currency, const std::string& eventName, CanShowResult& result) override;
    void ShowFxEvent(const std::string& currency, const std::string& eventName, std::any otherInfo = {}) override;
    void ShowFxEvent(const std::string& eventName, const CanShowResult& result, std::any otherInfo = {}) override;

    // The collect-panel data of the last event that opened the panel; none after any other event.
    const std::optional<UIRdmCollectData>& CollectData() const { return _CollectData; }

private:
    void OnAttribution(const AttributionInfo& info);
    void Act(const std::string& eventName, const CanShowResult& result, std::any otherInfo);

    EventBus& _bus;
    StaticInfo& _staticInfo;
    Random& _random;
    std::optional<RdmNS::RdmConfig> _config;
    std::optional<UIRdmCollectData> _CollectData;
    // The client's open callbacks may come after this controller is gone.
    Lifetime _lifetime;
    Attribution::ListenerToken _attribution;
};

}  // namespace pm
