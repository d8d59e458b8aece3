#pragma once
// The game's only contact with the advert SDK: asks for adverts by place and turns the SDK's rewarded and
// interstitial callbacks into "EADEvent" records for that place.
#include "engine/core/EventBus.h"
#include "game/ads/IGameAD.h"
#include "game/sdk/OstrelAd.h"
#include "game/sdk/OstrelConfig.h"
#include "game/sdk/OstrelListeners.h"
#include "game/shell/Events.h"

#include <string>
#include <tuple>

namespace pm {

class GameADController final : public IGameAD,
                               public OstrelRewardedVideoListener,
                               public OstrelInterstitialAdListener,
                               public OstrelBannerAdListener {
public:
    using Dependencies = std::tuple<EventBus, OstrelAd>;

    // Registers as the SDK's three listeners and installs the configuration hook.
    GameADController(EventBus& bus, OstrelAd& ad);
    ~GameADController() override;
    GameADController(const GameADController&) = delete;
    GameADController& operator=(const GameADController&) = delete;

    void ShowRewardAd(const std::string& placeId, bool useCoupon) override;
    void ShowInterstitialAD(const std::string& placeId) override;
    void ShowWakeup(const std::string& placeId) override;
    void ShowIconAD() override;
    void HideIconAD() override;
    void ShowBannerAD() override;
    void HideBannerAD() override;
    bool IsInterstitialReady(const std::string& placeId) override;
    bool IsRewardReadyAD() override;

    // The SDK's configuration hook: the game keeps the configuration as loaded.
    static OstrelConfig OstrelConigLoader(const OstrelConfig& config);

    void onRewardedVideoAdPlayStart(const std::string& unitId, const OstrelCallbackInfo& info) override;
    void onRewardedVideoAdPlayFail(const std::string& unitId, int code, const OstrelCallbackInfo& info) override;
    void onRewardedVideoAdPlayClosed(const std::string& unitId, const OstrelCallbackInfo& info, bool isReward) override;
    void onRewardedVideoAdPlayClicked(const std::string& unitId, const OstrelCallbackInfo& info) override;

    void onInterstitialAdShow(const std::string& unitId, const OstrelCallbackInfo& info) override;
    void onInterstitialAdClose(const std::string& unitId, const OstrelCallbackInfo& info) override;
    void onInterstitialAdClick(const std::string& unitId, const OstrelCallbackInfo& info) override;

    void onAdImpress(const std::string& unitId, const OstrelCallbackInfo& info) override;
    void onAdClick(const std::string& unitId, const OstrelCallbackInfo& info) override;

private:
    void Publish(const std::string& place, ADStatus status);

    EventBus& _bus;
    OstrelAd& _ad;
    std::string _adPlace;
    std::string _inteAdPlace;
};

}  // namespace pm
