#pragma once
// The advert SDK's side of the mediation SDK's callbacks, which arrive on the mediation SDK's own thread:
// each callback is handed to the main-thread dispatcher and reaches its listener there, in a later frame.
#include "game/sdk/MainThreadDispatcher.h"
#include "game/sdk/MediationListeners.h"

#include <functional>
#include <memory>
#include <string>

namespace pm {

class MainThreadFullscreenListener final : public MediationFullscreenListener {
public:
    MainThreadFullscreenListener(MainThreadDispatcher& dispatcher, MediationFullscreenListener& listener);
    // Callbacks still waiting in the dispatcher are dropped.
    ~MainThreadFullscreenListener() override { _listener.reset(); }
    MainThreadFullscreenListener(const MainThreadFullscreenListener&) = delete;
    MainThreadFullscreenListener& operator=(const MainThreadFullscreenListener&) = delete;

    void OnAdLoaded(const std::string& placement) override;
    void OnAdLoadFailed(const std::string& placement, int code) override;
    void OnAdDisplayFailed(const std::string& placement, int code, const MediationAdInfo& info) override;
    void OnAdDisplayed(const std::string& placement, const MediationAdInfo& info) override;
    void OnAdClicked(const std::string& placement, const MediationAdInfo& info) override;
    void OnAdHidden(const std::string& placement, const MediationAdInfo& info) override;
    void OnAdReceivedReward(const std::string& placement, const MediationAdInfo& info) override;

private:
    void Post(std::function<void(MediationFullscreenListener&)> call);

    MainThreadDispatcher& _dispatcher;
    std::shared_ptr<MediationFullscreenListener*> _listener;
};

class MainThreadBannerListener final : public MediationBannerListener {
public:
    MainThreadBannerListener(MainThreadDispatcher& dispatcher, MediationBannerListener& listener);
    ~MainThreadBannerListener() override { _listener.reset(); }
    MainThreadBannerListener(const MainThreadBannerListener&) = delete;
    MainThreadBannerListener& operator=(const MainThreadBannerListener&) = delete;

    void OnBannerImpression(const std::string& unitId, const MediationAdInfo& info) override;
    void OnBannerClicked(const std::string& unitId, const MediationAdInfo& info) override;

private:
    void Post(std::function<void(MediationBannerListener&)> call);

    MainThreadDispatcher& _dispatcher;
    std::shared_ptr<MediationBannerListener*> _listener;
};

}  // namespace pm
