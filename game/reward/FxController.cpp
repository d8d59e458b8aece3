/*
 * Opens the reward client once attribution arrives, then passes named game events to it and
 * carries out its answers. The Show methods pick a currency and an event name and go through
 * ShowFxEvent, which asks the client and hands the answer to Act. Act does nothing, credits at
 * once and announces the change, or stores the panel data and asks for the panel to open. Results
 * leave through the event bus, while _CollectData keeps the latest panel request.
 */
#include "game/reward/FxController.h"

#include "engine/core/Log.h"
#include "game/rewardclient/RdmApi.h"
#include "game/rewardclient/RdmBase.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"

namespace pm {

using RdmNS::RdmApi;

FxController::FxController(EventBus& bus, StaticInfo& staticInfo, Attribution& attribution, Random& random)
    : _bus(bus), _staticInfo(staticInfo), _random(random) {
    // Last: a report that came already is delivered inside this call.
    _attribution = attribution.SetAttributionInfoListener([this](const AttributionInfo& info) { OnAttribution(info); });
}

void FxController::OnAttribution(const AttributionInfo& info) {
    Log::Info("get attribution correct");
    RdmNS::InitInfo init;
    init.gameId = _staticInfo.gameName;
    init.system = RdmBase::GetSystem();
    init.idfa = _staticInfo.idfa;
    init.gameVersion = _staticInfo.appVersion;
    init.deviceId = _staticInfo.deviceid;
    init.channel = info.network;
    init.packageName = _staticInfo.pn;
    // The callbacks capture a token beside `this` and test it before touching any member, since
    // they may run after destruction.
    auto alive = _lifetime.Token();
    RdmApi::Init(
        init,
        [this, alive](const RdmNS::RdmConfig& config) {
            if (alive.expired()) return;
            Log::Info("rd is open success with config");
            // Stored before the event is published, so that a handler of EFXOpen can already read
            // Config(). The failure callback leaves _config as it was.
            _config = config;
            _bus.Publish(EFXOpen{.Open = true});
        },
        [this, alive](const std::string&) {
            if (alive.expired()) return;
            _bus.Publish(EFXOpen{.Open = false});
            Log::Info("rd is open success with fail");
        });
}

// Asks the client each time; nothing is remembered here from the EFXOpen events.
bool FxController::HasFx() const { return RdmApi::GetRdmStatus() == RdmStatus::RDM_OPEN; }

void FxController::ShowFreePP() { ShowFxEvent(GameConst::Currency_PP, GameConst::FxEvent_FreePP); }

void FxController::ShowFreeAM() { ShowFxEvent(GameConst::Currency_Amazon, GameConst::FxEvent_FreeAM); }

void FxController::ShowMerge() {
    int r = _random.Range(0, 100);
    Log::Info("ShowMerge:{}", r);
    // The draw decides the currency: 59 still goes to PP, 60 already to Amazon.
    if (r < 60) {
        ShowMergePP();
    } else {
        ShowMergeAM();
    }
}

void FxController::ShowBigNumber(Crood) { ShowFxEvent(GameConst::Currency_PP, GameConst::FxEvent_BigNumber); }

void FxController::ShowLevelPP() { ShowFxEvent(GameConst::Currency_PP, GameConst::FxEvent_LevelPP); }

void FxController::ShowLevelAM() { ShowFxEvent(GameConst::Currency_Amazon, GameConst::FxEvent_LevelAM); }

void FxController::ShowMergePP() { ShowFxEvent(GameConst::Currency_PP, GameConst::FxEvent_MergePP); }

void FxController::ShowMergeAM() { ShowFxEvent(GameConst::Currency_Amazon, GameConst::FxEvent_MergeAM); }

void FxController::ShowPassLevel() { ShowFxEvent(GameConst::Currency_PP, GameConst::FxEvent_PassLevel); }

void FxController::ShowSign(int) { ShowFxEvent(GameConst::Currency_PP, GameConst::FxEvent_PPDay); }

void FxController::LocalAddMoney(const std::string& currency, float amount) {
    // The result is made by hand and skips Act, so _CollectData also keeps its former value.
    RdmApi::CollectCash(CanShowResult::Success(currency, true, PickCondition::nopop, CoinRuleType::Fixed, amount));
}

bool FxController::TryGetEventResult(const std::string& currency, const std::string& eventName, CanShowResult& result) {
    // On false `result` is left untouched, so the caller must test the return value before reading
    // it.
    if (!RdmNS::RdmSdk::Instance()) return false;
    result = RdmApi::ShowCollectWithEvent(currency, eventName);
    return true;
}

void FxController::ShowFxEvent(const std::string& currency, const std::string& eventName, std::any otherInfo) {
    Log::Info("==========ShowFxEvent:currency{}  eventName:{}", currency, eventName);
    CanShowResult result = RdmApi::ShowCollectWithEvent(currency, eventName);
    // Cleared before Act, so that a refused or directly credited event does not leave the data of
    // an earlier panel behind.
    _CollectData.reset();
    Act(eventName, result, std::move(otherInfo));
}

void FxController::ShowFxEvent(const std::string& eventName, const CanShowResult& result, std::any otherInfo) {
    Log::Info("==========ShowFxEvent:currency{}  eventName:{}", result.currency, eventName);
    _CollectData.reset();
    Act(eventName, result, std::move(otherInfo));
}

void FxController::Act(const std::string& eventName, const CanShowResult& result, std::any otherInfo) {
    if (!result.canShow) {
        Log::Info("fail to pop.reason is:{}", result.reason);
        return;
    }
    // An answer with `nopop` needs no panel: the cash is collected first and the change announced
    // after. `otherInfo` travels only with this event; the panel event does not carry it.
    if (result.pickCondition == PickCondition::nopop) {
        RdmApi::CollectCash(result);
        _bus.Publish(
            EFxPPMoneyChange{.Money = result.value, .Currency = result.currency, .OtherInfo = std::move(otherInfo)});
        return;
    }
    // Set before publishing, so CollectData() and the event agree while handlers run.
    _CollectData = UIRdmCollectData{result, eventName};
    _bus.Publish(EventRdmCollect{.Open = true, .CollectPanel = _CollectData});
}

}  // namespace pm
