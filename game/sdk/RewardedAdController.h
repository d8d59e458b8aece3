#pragma once
// Keeps one rewarded advert of the mediation SDK loaded: loads at start, retries failed loads with a
// growing wait on the frame clock, and loads the next one as soon as one has been shown.
#include "engine/core/FrameScheduler.h"
#include "game/sdk/BaseRewardListener.h"
#include "game/sdk/FullscreenAdSlot.h"
#include "game/sdk/MediationListeners.h"
#include "game/sdk/MediationSimulator.h"

#include <string>

namespace pm {

class RewardedAdController final : public MediationFullscreenListener {
public:
    RewardedAdController(MediationSimulator& mediation, FrameScheduler& scheduler, MainThreadDispatcher& dispatcher,
                         BaseRewardListener listener);
    ~RewardedAdController() override;
    RewardedAdController(const RewardedAdController&) = delete;
    RewardedAdController& operator=(const RewardedAdController&) = delete;

    // Only a placement of more than 3 characters is usable; it starts loading at once.
    void Init(const std::string& placementId);
    bool HasReward() const;
    // 1 when an advert is ready, 2 otherwise.
    int GetLoadingStatus() const;
    // The game's place name stays with the game; the mediation SDK sees only the placement.
    void ShowReward(const std::string& adEntry);

    void OnAdLoaded(const std::string& placement) override;
    void OnAdLoadFailed(const std::string& placement, int code) override;
    void OnAdDisplayFailed(const std::string& placement, int code, const MediationAdInfo& info) override;
    void OnAdDisplayed(const std::string& placement, const MediationAdInfo& info) override;
    void OnAdClicked(const std::string& placement, const MediationAdInfo& info) override;
    void OnAdHidden(const std::string& placement, const MediationAdInfo& info) override;
    void OnAdReceivedReward(const std::string& placement, const MediationAdInfo& info) override;

private:
    BaseRewardListener _listener;
    bool _isReward = false;
    FullscreenAdSlot _slot;
};

}  // namespace pm
