/*
 * Turns the mediation's interstitial callbacks into reports, calls to the game's listener and the
 * next load. The slot owns the unit id, the retry timer and the relay that brings the callbacks
 * here. A successful or failed load goes back to the slot, which resets or lengthens its wait. A
 * failed show and a closed advert both ask for a new load, so the cycle goes on without the game's
 * help.
 */
#include "game/sdk/InterstitialAdController.h"

#include "engine/core/Log.h"
#include "game/sdk/AdControllerSupport.h"
#include "game/sdk/MediationBridge.h"
#include "game/sdk/OstrelReports.h"

namespace pm {

// The slot is the last member: it is built once the others exist and destroyed before them, so its
// relay is gone while the fields the callbacks use are still there.
InterstitialAdController::InterstitialAdController(MediationSimulator& mediation, FrameScheduler& scheduler,
                                                   OstrelAd& ad, MainThreadDispatcher& dispatcher,
                                                   OstrelReporter& reporter, std::string mediationType)
    : _ad(ad), _reporter(reporter), _mediationType(std::move(mediationType)),
      _slot(mediation, scheduler, dispatcher, MediationFormat::Interstitial, "interstitial", *this) {}

InterstitialAdController::~InterstitialAdController() = default;

void InterstitialAdController::Init(const std::string& unitId) { _slot.Init(unitId); }

bool InterstitialAdController::HasInterstitial() const { return _slot.IsReady(); }

void InterstitialAdController::ShowInterstitial([[maybe_unused]] const std::string& adEntry) { _slot.Show(); }

void InterstitialAdController::OnAdLoaded(const std::string& placement) {
    Log::Info("[interstitial]interstitial had load {}", placement);
    _reporter.Report(OstrelEvent::AD_LOAD, BuildAdLoad(_mediationType, placement, OstrelAdType::interstitial));
    // Ends the run of failures, so the next failed load waits 2 seconds again.
    _slot.OnLoaded();
}

void InterstitialAdController::OnAdLoadFailed(const std::string& placement, int code) {
    Log::Info("[interstitial]interstitial load fail {}", code);
    _reporter.Report(OstrelEvent::AD_LOAD_FAIL,
                     BuildAdLoadFail(_mediationType, placement, OstrelAdType::interstitial, code, ""));
    // Starts the wait for the retry; the mediation itself does not try again.
    _slot.OnLoadFailed();
}

void InterstitialAdController::OnAdDisplayed(const std::string& placement, const MediationAdInfo& info) {
    OstrelCallbackInfo callbackInfo = ToCallbackInfo(info);
    _reporter.Report(OstrelEvent::AD_SHOW,
                     BuildAdShow(_mediationType, placement, OstrelAdType::interstitial, &callbackInfo));
    // The lambda holds copies of the placement and the record, so it doesn't depend on the
    // callback's arguments.
    Forward([placement, callbackInfo](OstrelInterstitialAdListener& l) {
        l.onInterstitialAdShow(placement, callbackInfo);
    });
}

void InterstitialAdController::OnAdDisplayFailed(const std::string& placement, int code, const MediationAdInfo&) {
    Log::Info("[interstitial]interstitial play fail {}", code);
    _reporter.Report(OstrelEvent::AD_SHOW_FAIL,
                     BuildAdLoadFail(_mediationType, placement, OstrelAdType::interstitial, code, ""));
    // No retry delay here: the failure was in showing, not in loading. If an advert is still
    // loading or ready, the mediation ignores the request.
    _slot.Load();
}

void InterstitialAdController::OnAdClicked(const std::string& placement, const MediationAdInfo& info) {
    OstrelCallbackInfo callbackInfo = ToCallbackInfo(info);
    _reporter.Report(OstrelEvent::AD_CLICK,
                     BuildAdClick(_mediationType, placement, OstrelAdType::interstitial, &callbackInfo));
    Forward([placement, callbackInfo](OstrelInterstitialAdListener& l) {
        l.onInterstitialAdClick(placement, callbackInfo);
    });
}

void InterstitialAdController::OnAdHidden(const std::string& placement, const MediationAdInfo& info) {
    OstrelCallbackInfo callbackInfo = ToCallbackInfo(info);
    Forward([placement, callbackInfo](OstrelInterstitialAdListener& l) {
        l.onInterstitialAdClose(placement, callbackInfo);
    });
    // Showing used up the loaded advert, so the next one is requested as soon as this one is
    // closed.
    _slot.Load();
}

// Interstitials earn nothing.
void InterstitialAdController::OnAdReceivedReward(const std::string&, const MediationAdInfo&) {}

// Hands over the accessor rather than a listener, so this controller keeps no listener pointer of
// its own that could go stale.
void InterstitialAdController::Forward(std::function<void(OstrelInterstitialAdListener&)> call) {
    CallListener(_ad, &OstrelAd::InterstitialAdListener, call);
}

}  // namespace pm
