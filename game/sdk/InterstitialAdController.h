#pragma once
// Keeps one interstitial advert of the mediation SDK loaded, as the rewarded controller does, reports its
// events and forwards them to the game's interstitial listener; its callbacks run on the main thread.
#include "engine/core/FrameScheduler.h"
#include "game/sdk/FullscreenAdSlot.h"
#include "game/sdk/MainThreadDispatcher.h"
#include "game/sdk/MediationListeners.h"
#include "game/sdk/MediationSimulator.h"
#include "game/sdk/OstrelAd.h"
#include "game/sdk/OstrelReporter.h"

#include <functional>
#include <string>

namespace pm {

class InterstitialAdController final : public MediationFullscreenListener {
public:
    InterstitialAdController(MediationSimulator& mediation, FrameScheduler& scheduler, OstrelAd& ad,
                             MainThreadDispatcher& dispatcher, OstrelReporter& reporter, std::string mediationType);
    ~InterstitialAdController() override;
    InterstitialAdController(const InterstitialAdController&) = delete;
    InterstitialAdController& operator=(const InterstitialAdController&) = delete;

    // Only a unit id of more than 3 characters is usable; it starts loading at once.
    void Init(const std::string& unitId);
    bool HasInterstitial() const;
    void ShowInterstitial(const std::string& adEntry);

    void OnAdLoaded(const std::string& placement) override;
    void OnAdLoadFailed(const std::string& placement, int code) override;
    void OnAdDisplayFailed(const std::string& placement, int code, const MediationAdInfo& info) override;
    void OnAdDisplayed(const std::string& placement, const MediationAdInfo& info) override;
    void OnAdClicked(const std::string& placement, const MediationAdInfo& info) override;
    void OnAdHidden(const std::string& placement, const MediationAdInfo& info) override;
    void OnAdReceivedReward(const std::string& placement, const MediationAdInfo& info) override;

private:
    void Forward(std::function<void(OstrelInterstitialAdListener&)> call);

    OstrelAd& _ad;
    OstrelReporter& _reporter;
    std::string _mediationType;
    FullscreenAdSlot _slot;
};

}  // namespace pm
