#include "game/sdk/InterstitialAdController.h"

#include "engine/core/Log.h"
#include "game/sdk/MediationBridge.h"
#include "game/sdk/OstrelReports.h"

namespace pm {

InterstitialAdController::InterstitialAdController(MediationSimulator& mediation, FrameScheduler& scheduler,
                                                   OstrelAd& ad, MainThreadDispatcher& dispatcher,
                                                   OstrelReporter& reporter, std::string mediationType)
    : _mediation(mediation), _scheduler(scheduler), _ad(ad), _dispatcher(dispatcher), _reporter(reporter),
      _mediationType(std::move(mediationType)) {
    _mediation.SetListener(MediationFormat::Interstitial, this);
}

InterstitialAdController::~InterstitialAdController() {
    _retry.Dispose();
    if (_mediation.Listener(MediationFormat::Interstitial) == this)
        _mediation.SetListener(MediationFormat::Interstitial, nullptr);
}

void InterstitialAdController::Init(const std::string& unitId) {
    if (unitId.size() <= 3) return;
    _hasInit = true;
    _unitId = unitId;
    Load();
}

void InterstitialAdController::Load() {
    _retry.Dispose();
    Log::Info("[interstitial]try to load interstitial {}", _unitId);
    _mediation.Load(MediationFormat::Interstitial, _unitId);
}

bool InterstitialAdController::HasInterstitial() const {
    return _hasInit && _mediation.IsReady(MediationFormat::Interstitial, _unitId);
}

void InterstitialAdController::ShowInterstitial([[maybe_unused]] const std::string& adEntry) {
    if (!_hasInit) return;
    _mediation.Show(MediationFormat::Interstitial, _unitId);
}

void InterstitialAdController::OnAdLoaded(const std::string& placement) {
    Log::Info("[interstitial]interstitial had load {}", placement);
    _reporter.Report(OstrelEvent::AD_LOAD, BuildAdLoad(_mediationType, placement, OstrelAdType::interstitial));
    _retryAttempt = 0;
}

void InterstitialAdController::OnAdLoadFailed(const std::string& placement, int code) {
    Log::Info("[interstitial]interstitial load fail {}", code);
    _reporter.Report(OstrelEvent::AD_LOAD_FAIL,
                     BuildAdLoadFail(_mediationType, placement, OstrelAdType::interstitial, code, ""));
    ++_retryAttempt;
    _retry.Dispose();
    _retry = _scheduler.After(RetryDelaySeconds(_retryAttempt), [this] { Load(); });
}

void InterstitialAdController::OnAdDisplayed(const std::string& placement, const MediationAdInfo& info) {
    OstrelCallbackInfo callbackInfo = ToCallbackInfo(info);
    _reporter.Report(OstrelEvent::AD_SHOW,
                     BuildAdShow(_mediationType, placement, OstrelAdType::interstitial, &callbackInfo));
    Forward([placement, callbackInfo](OstrelInterstitialAdListener& l) {
        l.onInterstitialAdShow(placement, callbackInfo);
    });
}

void InterstitialAdController::OnAdDisplayFailed(const std::string& placement, int code, const MediationAdInfo&) {
    Log::Info("[interstitial]interstitial play fail {}", code);
    _reporter.Report(OstrelEvent::AD_SHOW_FAIL,
                     BuildAdLoadFail(_mediationType, placement, OstrelAdType::interstitial, code, ""));
    Load();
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
    Load();
}

// Interstitials earn nothing.
void InterstitialAdController::OnAdReceivedReward(const std::string&, const MediationAdInfo&) {}

void InterstitialAdController::Forward(std::function<void(OstrelInterstitialAdListener&)> call) {
    _dispatcher.Post([&ad = _ad, call = std::move(call)] {
        if (OstrelInterstitialAdListener* listener = ad.InterstitialAdListener()) call(*listener);
    });
}

}  // namespace pm
