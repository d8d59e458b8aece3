#pragma once
// The advert and analytics SDK of one run: the shared ad object over our mediation stand-in, the
// main-thread dispatcher of its callbacks, the install attribution and the upload of its reports.
#include "engine/assets/AssetLoader.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Random.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/scene/Node.h"
#include "game/sdk/AnalyticsLog.h"
#include "game/sdk/Attribution.h"
#include "game/sdk/MainThreadDispatcher.h"
#include "game/sdk/MediationAdapter.h"
#include "game/sdk/MediationSimulator.h"
#include "game/sdk/OstrelAd.h"
#include "game/sdk/OstrelConfig.h"
#include "game/sdk/OstrelReporter.h"
#include "game/shell/Settings.h"

namespace pm {

class OstrelSdk {
public:
    // Must go before the scheduler and the UI root it was given.
    OstrelSdk(const Settings& settings, AnalyticsLog& analytics, IClock& clock, FrameScheduler& scheduler,
              Random& random, AssetLoader& assets, Node& uiRoot, bool headless);
    OstrelSdk(const OstrelSdk&) = delete;
    OstrelSdk& operator=(const OstrelSdk&) = delete;

    // Creates the SDK from the registry's Settings, AnalyticsLog, IClock, FrameScheduler, Random,
    // AssetLoader and SceneRoots, as a registry singleton, and binds its OstrelAd, MediationSimulator and
    // Attribution.
    static OstrelSdk& Install(ServiceRegistry& registry, bool headless);

    // Once per run, after the game has installed OstrelConfig::configLoader: reports "game_start", starts
    // the heartbeat, passes the configuration through the hook and starts loading adverts.
    void Start();

    OstrelAd& Ad() { return _ad; }
    MediationSimulator& Mediation() { return _mediation; }
    MediationAdapter& Adapter() { return _adapter; }
    OstrelReporter& Reporter() { return _reporter; }
    pm::Attribution& Attribution() { return _attribution; }
    const OstrelConfig& Config() const { return _config; }

private:
    MainThreadDispatcher _dispatcher;
    OstrelReporter _reporter;
    pm::Attribution _attribution;
    MediationSimulator _mediation;
    OstrelAd _ad;
    MediationAdapter _adapter;
    OstrelConfig _config;
    bool _started = false;
};

}  // namespace pm
