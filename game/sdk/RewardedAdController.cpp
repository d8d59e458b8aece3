/*
 * Passes the mediation callbacks for rewarded adverts on to the game's listener and keeps the slot
 * loading. A load result goes to the listener and then to the slot; a closed advert or a failed
 * display makes the slot load again. Between display and close, _isReward remembers whether the
 * reward callback arrived.
 */
#include "game/sdk/RewardedAdController.h"

#include "game/sdk/MediationBridge.h"

namespace pm {

RewardedAdController::RewardedAdController(MediationSimulator& mediation, FrameScheduler& scheduler,
                                           MainThreadDispatcher& dispatcher, BaseRewardListener listener)
    : _listener(std::move(listener)),
      _slot(mediation, scheduler, dispatcher, MediationFormat::Rewarded, "reward", *this) {}

RewardedAdController::~RewardedAdController() = default;

void RewardedAdController::Init(const std::string& placementId) { _slot.Init(placementId); }

bool RewardedAdController::HasReward() const { return _slot.IsReady(); }

int RewardedAdController::GetLoadingStatus() const { return HasReward() ? 1 : 2; }

void RewardedAdController::ShowReward([[maybe_unused]] const std::string& adEntry) { _slot.Show(); }

void RewardedAdController::OnAdLoaded(const std::string& placement) {
    _listener.OnLoaded(placement);
    _slot.OnLoaded();
}

void RewardedAdController::OnAdLoadFailed(const std::string& placement, int code) {
    _listener.OnLoadFailed(placement, code);
    _slot.OnLoadFailed();
}

void RewardedAdController::OnAdDisplayed(const std::string& placement, const MediationAdInfo& info) {
    _listener.OnPlayStart(placement, ToCallbackInfo(info));
    // Cleared for each advert, so a reward earned on the previous one can't carry over: displayed
    // then hidden with no reward callback between them reports false.
    _isReward = false;
}

void RewardedAdController::OnAdReceivedReward(const std::string&, const MediationAdInfo&) { _isReward = true; }

void RewardedAdController::OnAdHidden(const std::string& placement, const MediationAdInfo& info) {
    // The flag reaches the listener before the next load is requested.
    _listener.OnPlayClosed(placement, ToCallbackInfo(info), _isReward);
    _slot.Load();
}

void RewardedAdController::OnAdDisplayFailed(const std::string& placement, int code, const MediationAdInfo& info) {
    // A failed show leads to no close callback here, so the reload is requested from this path
    // too.
    _listener.OnPlayFail(placement, code, ToCallbackInfo(info));
    _slot.Load();
}

void RewardedAdController::OnAdClicked(const std::string& placement, const MediationAdInfo& info) {
    _listener.OnPlayClicked(placement, ToCallbackInfo(info));
}

}  // namespace pm
