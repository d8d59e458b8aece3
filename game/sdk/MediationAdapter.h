#pragma once
// The advert SDK's adapter over our mediation stand-in: its rewarded, interstitial and banner controllers.
#include "engine/core/FrameScheduler.h"
#include "game/sdk/AdapterInterface.h"
#include "game/sdk/BannerAdController.h"
#include "game/sdk/InterstitialAdController.h"
#include "game/sdk/MainThreadDispatcher.h"
#include "game/sdk/MediationSimulator.h"
#include "game/sdk/OstrelAd.h"
#include "game/sdk/OstrelConfig.h"
#include "game/sdk/OstrelReporter.h"
#include "game/sdk/RewardedAdController.h"

namespace pm {

class MediationAdapter final : public AdapterInterface {
public:
    // The mediation kind the reports name.
    static constexpr const char* kMediationType = "simulator";

    MediationAdapter(MediationSimulator& mediation, FrameScheduler& scheduler, OstrelAd& ad,
                     MainThreadDispatcher& dispatcher, OstrelReporter& reporter);

    // Takes the unit ids of the configuration; the adverts start loading.
    void Init(const OstrelConfig& config);

    bool HasReward() override { return _rewarded.HasReward(); }
    bool HasInterstitial() override { return _interstitial.HasInterstitial(); }
    void ShowReward(const std::string& adEntry) override { _rewarded.ShowReward(adEntry); }
    void ShowInterstitial(const std::string& adEntry) override { _interstitial.ShowInterstitial(adEntry); }
    void ShowOrReShowBanner(BannerPos pos) override { _banner.ShowOrReShow(pos); }
    void HideBanner() override { _banner.Hide(); }

    RewardedAdController& Rewarded() { return _rewarded; }
    InterstitialAdController& Interstitial() { return _interstitial; }

private:
    RewardedAdController _rewarded;
    InterstitialAdController _interstitial;
    BannerAdController _banner;
};

}  // namespace pm
