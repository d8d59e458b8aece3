/*
 * Passes rewarded advert events on to the log, the reporter and the game. The play events that are
 * both reported and forwarded are reported first, so the report is made before game code runs.
 * Load results stop at the reporter, while closing goes to the game without a report.
 */
#include "game/sdk/BaseRewardListener.h"

#include "engine/core/Log.h"
#include "game/sdk/AdControllerSupport.h"
#include "game/sdk/OstrelReports.h"

namespace pm {

BaseRewardListener::BaseRewardListener(OstrelAd& ad, OstrelReporter& reporter, std::string mediationType)
    : _ad(ad), _reporter(reporter), _mediationType(std::move(mediationType)) {}

// The game's listener is not told of loads; the event is only logged and reported.
void BaseRewardListener::OnLoaded(const std::string& unitId) {
    Log::Info("[BaseRewardListener]Reward had load {}", unitId);
    _reporter.Report(OstrelEvent::AD_LOAD, BuildAdLoad(_mediationType, unitId, OstrelAdType::reward));
}

void BaseRewardListener::OnLoadFailed(const std::string& unitId, int code) {
    Log::Info("[BaseRewardListener]Reward load fail {}", code);
    _reporter.Report(OstrelEvent::AD_LOAD_FAIL,
                     BuildAdLoadFail(_mediationType, unitId, OstrelAdType::reward, code, ""));
}

void BaseRewardListener::OnPlayStart(const std::string& unitId, const OstrelCallbackInfo& info) {
    Log::Info("[BaseRewardListener]Reward play start!");
    _reporter.Report(OstrelEvent::AD_SHOW, BuildAdShow(_mediationType, unitId, OstrelAdType::reward, &info));
    Forward([unitId, info](OstrelRewardedVideoListener& l) { l.onRewardedVideoAdPlayStart(unitId, info); });
}

// The report uses the same body builder as a failed load, with AD_SHOW_FAIL telling the two apart.
// It carries the code and an empty text, while the callback info goes only to the game.
void BaseRewardListener::OnPlayFail(const std::string& unitId, int code, const OstrelCallbackInfo& info) {
    Log::Info("[BaseRewardListener]Reward play fail!");
    _reporter.Report(OstrelEvent::AD_SHOW_FAIL,
                     BuildAdLoadFail(_mediationType, unitId, OstrelAdType::reward, code, ""));
    Forward([unitId, code, info](OstrelRewardedVideoListener& l) { l.onRewardedVideoAdPlayFail(unitId, code, info); });
}

void BaseRewardListener::OnPlayClicked(const std::string& unitId, const OstrelCallbackInfo& info) {
    Log::Info("[BaseRewardListener]Reward play click!");
    _reporter.Report(OstrelEvent::AD_CLICK, BuildAdClick(_mediationType, unitId, OstrelAdType::reward, &info));
    Forward([unitId, info](OstrelRewardedVideoListener& l) { l.onRewardedVideoAdPlayClicked(unitId, info); });
}

// isReward is handed on as received; the game's listener learns from it whether this viewing
// earned the reward, since no separate reward event is forwarded here.
void BaseRewardListener::OnPlayClosed(const std::string& unitId, const OstrelCallbackInfo& info, bool isReward) {
    Log::Info("[BaseRewardListener]Reward play close! reward {}", isReward);
    Forward([unitId, info, isReward](OstrelRewardedVideoListener& l) {
        l.onRewardedVideoAdPlayClosed(unitId, info, isReward);
    });
}

// Looks up the game's listener at the moment of the event and calls it before returning; with none
// registered, nothing happens.
void BaseRewardListener::Forward(const std::function<void(OstrelRewardedVideoListener&)>& call) {
    CallListener(_ad, &OstrelAd::RewardedVideoListener, call);
}

}  // namespace pm
