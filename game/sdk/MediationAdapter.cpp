/*
 * Builds the three advert controllers over one shared mediation, dispatcher and reporter, and
 * gives each its unit id. Until Init has run the controllers have no unit id to load or show.
 */
#include "game/sdk/MediationAdapter.h"

namespace pm {

MediationAdapter::MediationAdapter(MediationSimulator& mediation, FrameScheduler& scheduler, OstrelAd& ad,
                                   MainThreadDispatcher& dispatcher, OstrelReporter& reporter)
    : _rewarded(mediation, scheduler, dispatcher, BaseRewardListener(ad, reporter, kMediationType)),
      _interstitial(mediation, scheduler, ad, dispatcher, reporter, kMediationType),
      _banner(mediation, ad, dispatcher, reporter, kMediationType) {}

void MediationAdapter::Init(const OstrelConfig& config) {
    _rewarded.Init(config.rewardedUnitId);
    _interstitial.Init(config.interstitialUnitId);
    _banner.Init(config.bannerUnitId);
}

}  // namespace pm
