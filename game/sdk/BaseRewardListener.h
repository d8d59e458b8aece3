#pragma once
// The rewarded controller's listener: logs each rewarded advert event, reports it and forwards it to the
// game's rewarded listener. It runs on the main thread: the mediation SDK's callbacks reach the controller
// through the main-thread dispatcher.
#include "game/sdk/OstrelAd.h"
#include "game/sdk/OstrelCallbackInfo.h"
#include "game/sdk/OstrelReporter.h"

#include <functional>
#include <string>

namespace pm {

class BaseRewardListener {
public:
    BaseRewardListener(OstrelAd& ad, OstrelReporter& reporter, std::string mediationType);

    void OnLoaded(const std::string& unitId);
    void OnLoadFailed(const std::string& unitId, int code);
    void OnPlayStart(const std::string& unitId, const OstrelCallbackInfo& info);
    void OnPlayFail(const std::string& unitId, int code, const OstrelCallbackInfo& info);
    void OnPlayClicked(const std::string& unitId, const OstrelCallbackInfo& info);
    void OnPlayClosed(const std::string& unitId, const OstrelCallbackInfo& info, bool isReward);

private:
    void Forward(const std::function<void(OstrelRewardedVideoListener&)>& call);

    OstrelAd& _ad;
    OstrelReporter& _reporter;
    std::string _mediationType;
};

}  // namespace pm
