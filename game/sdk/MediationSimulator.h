#pragma once
// Our stand-in for the ad-mediation SDK. Rewarded and interstitial adverts load after the configured delay,
// with the configured fill and failure rates, and show as a full-screen test advert on the UI canvas that
// ends by itself after the video in headless runs; the banner is a strip at an edge of the screen.
// Its callbacks come from its own thread, as a real mediation SDK's do; each frame begins by waiting until
// they have all been delivered, so a game on virtual time stays reproducible.
// Tests script it: a load that fails with a code, a show that fails, a show closed early.
#include "engine/assets/AssetLoader.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Random.h"
#include "engine/scene/Node.h"
#include "game/sdk/MainThreadDispatcher.h"
#include "game/sdk/MediationListeners.h"
#include "game/sdk/MediationThread.h"
#include "game/sdk/TestAdvert.h"
#include "game/shell/Settings.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace pm {

class MediationSimulator {
public:
    static constexpr int kErrorNoFill = 204;
    static constexpr int kErrorNetwork = -1000;
    static constexpr int kErrorNotReady = -24;
    static constexpr int kErrorAlreadyShowing = -23;
    static constexpr const char* kBannerTemplate = "UI/TestBanner";
    // The wait for the callbacks comes just before the main-thread dispatcher drains.
    static constexpr int kDeliveredOrder = MainThreadDispatcher::kDrainOrder - 1;

    enum class BannerPosition { Top, Bottom };

    // In headless runs nobody can press the close button, so a finished video closes by itself.
    MediationSimulator(const AdSimulation& settings, Random& random, FrameScheduler& scheduler, AssetLoader& assets,
                       Node& uiRoot, bool headless);
    ~MediationSimulator();
    MediationSimulator(const MediationSimulator&) = delete;
    MediationSimulator& operator=(const MediationSimulator&) = delete;

    // One listener per format, called on the simulator's thread; null unregisters, and once that returns
    // the old listener is not called again.
    void SetListener(MediationFormat format, MediationFullscreenListener* listener);
    MediationFullscreenListener* Listener(MediationFormat format) const;
    void SetBannerListener(MediationBannerListener* listener);
    MediationBannerListener* BannerListener() const;

    // Ignored while the placement is loading or already holds an advert.
    void Load(MediationFormat format, const std::string& placement);
    bool IsReady(MediationFormat format, const std::string& placement) const;
    // Shows the placement's advert, which is used up; reports a display failure when it has none.
    void Show(MediationFormat format, const std::string& placement);

    void ShowBanner(const std::string& unitId, BannerPosition position);
    void HideBanner();

    bool IsShowing() const { return _showing != nullptr; }
    // Ends the advert on screen; before the video is over that earns no reward. The close button calls it.
    void Close();
    // A press on the advert itself.
    void Click();
    Node* AdvertView() const;
    Node* BannerView() const { return _banner.Get(); }

    // Each call scripts one later load (or show) of that format, in order.
    void FailNextLoad(MediationFormat format, int code);
    void FailNextShow(MediationFormat format, int code);
    // The next advert shown ends by itself half-way through its video.
    void CloseNextShowEarly() { _closeNextEarly = true; }

private:
    enum class SlotState { Empty, Loading, Ready };
    struct Slot {
        SlotState state = SlotState::Empty;
        TimerHandle timer;
        MediationAdInfo info;
    };
    struct Showing {
        MediationFormat format = MediationFormat::Rewarded;
        std::string placement;
        MediationAdInfo info;
        double endsAt = 0;
        bool finished = false;
        std::unique_ptr<TestAdvert> view;
        TimerHandle timer;
        FrameScheduler::ActionId countdown = 0;
    };
    using SlotKey = std::pair<MediationFormat, std::string>;

    // Hands the call to the simulator's thread, which makes it on the format's listener of that moment.
    void Deliver(MediationFormat format, std::function<void(MediationFullscreenListener&)> call);
    void DeliverBanner(std::function<void(MediationBannerListener&)> call);
    void FinishLoad(MediationFormat format, const std::string& placement);
    int DrawLoadFailure(MediationFormat format);
    bool Happens(double rate);
    void FinishVideo();
    void UpdateCountdown();
    void OnBannerPressed();
    static size_t Index(MediationFormat format) { return static_cast<size_t>(format); }

    AdSimulation _settings;
    Random& _random;
    FrameScheduler& _scheduler;
    AssetLoader& _assets;
    Node& _uiRoot;
    bool _headless;

    mutable std::mutex _listenerMutex;
    std::array<MediationFullscreenListener*, 2> _listeners{};
    MediationBannerListener* _bannerListener = nullptr;
    std::map<SlotKey, Slot> _slots;
    std::unique_ptr<Showing> _showing;
    NodeHandle _banner;
    std::string _bannerUnitId;

    std::array<std::deque<int>, 2> _failLoads;
    std::array<std::deque<int>, 2> _failShows;
    bool _closeNextEarly = false;

    FrameScheduler::ActionId _waitForDelivery = 0;
    MediationThread _thread;
};

}  // namespace pm
