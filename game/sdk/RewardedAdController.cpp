#include "game/sdk/RewardedAdController.h"

#include "engine/core/Log.h"
#include "game/sdk/MediationBridge.h"

namespace pm {

RewardedAdController::RewardedAdController(MediationSimulator& mediation, FrameScheduler& scheduler,
                                           BaseRewardListener listener)
    : _mediation(mediation), _scheduler(scheduler), _listener(std::move(listener)) {
    _mediation.SetListener(MediationFormat::Rewarded, this);
}

RewardedAdController::~RewardedAdController() {
    _retry.Dispose();
    if (_mediation.Listener(MediationFormat::Rewarded) == this)
        _mediation.SetListener(MediationFormat::Rewarded, nullptr);
}

void RewardedAdController::Init(const std::string& placementId) {
    if (placementId.size() <= 3) return;
    _hasInit = true;
    _placementId = placementId;
    Load();
}

void RewardedAdController::Load() {
    _retry.Dispose();
    Log::Info("[reward]try to load reward {}", _placementId);
    _mediation.Load(MediationFormat::Rewarded, _placementId);
}

bool RewardedAdController::HasReward() const {
    return _hasInit && _mediation.IsReady(MediationFormat::Rewarded, _placementId);
}

int RewardedAdController::GetLoadingStatus() const { return HasReward() ? 1 : 2; }

void RewardedAdController::ShowReward([[maybe_unused]] const std::string& adEntry) {
    if (!_hasInit) return;
    _mediation.Show(MediationFormat::Rewarded, _placementId);
}

void RewardedAdController::OnAdLoaded(const std::string& placement) {
    _listener.OnLoaded(placement);
    _retryAttempt = 0;
}

void RewardedAdController::OnAdLoadFailed(const std::string& placement, int code) {
    _listener.OnLoadFailed(placement, code);
    ++_retryAttempt;
    _retry.Dispose();
    _retry = _scheduler.After(RetryDelaySeconds(_retryAttempt), [this] { Load(); });
}

void RewardedAdController::OnAdDisplayed(const std::string& placement, const MediationAdInfo& info) {
    _listener.OnPlayStart(placement, ToCallbackInfo(info));
    _isReward = false;
}

void RewardedAdController::OnAdReceivedReward(const std::string&, const MediationAdInfo&) { _isReward = true; }

void RewardedAdController::OnAdHidden(const std::string& placement, const MediationAdInfo& info) {
    _listener.OnPlayClosed(placement, ToCallbackInfo(info), _isReward);
    Load();
}

void RewardedAdController::OnAdDisplayFailed(const std::string& placement, int code, const MediationAdInfo& info) {
    _listener.OnPlayFail(placement, code, ToCallbackInfo(info));
    Load();
}

void RewardedAdController::OnAdClicked(const std::string& placement, const MediationAdInfo& info) {
    _listener.OnPlayClicked(placement, ToCallbackInfo(info));
}

}  // namespace pm
