#pragma once
// The rewarded controller's listener: logs each rewarded advert event, reports it and forwards it to the
// game's rewarded listener through the main-thread dispatcher.
#include "game/sdk/MainThreadDispatcher.h"
#include "game/sdk/OstrelAd.h"
#include "game/sdk/OstrelCallbackInfo.h"
#include "game/sdk/OstrelReporter.h"

#include <functional>
#include <string>

namespace pm {

class BaseRewardListener {
public:
    BaseRewardListener(OstrelAd& ad, MainThreadDispatcher& dispatcher, OstrelReporter& reporter,
                       std::string mediationType);

    void OnLoaded(const std::string& unitId);
    void OnLoadFailed(const std::string& unitId, int code);
    void OnPlayStart(const std::string& unitId, const OstrelCallbackInfo& info);
    void OnPlayFail(const std::string& unitId, int code, const OstrelCallbackInfo& info);
    void OnPlayClicked(const std::string& unitId, const OstrelCallbackInfo& info);
    void OnPlayClosed(const std::string& unitId, const OstrelCallbackInfo& info, bool isReward);

private:
    // The game's listener is looked up when the call is delivered, so one gone by then is skipped.
    void Forward(std::function<void(OstrelRewardedVideoListener&)> call);

    OstrelAd& _ad;
    MainThreadDispatcher& _dispatcher;
    OstrelReporter& _reporter;
    std::string _mediationType;
};

}  // namespace pm
