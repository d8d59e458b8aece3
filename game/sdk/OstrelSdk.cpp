/*
 * Assembles the SDK's parts, publishes them in the service registry and starts them once. Install
 * creates the object and binds references to its members, so those bindings are valid only while
 * the SDK lives. Start then reports the game start before the configuration hook runs, and gives
 * the adapter the configuration the hook returned.
 */
#include "game/sdk/OstrelSdk.h"

#include "engine/platform/SceneRoots.h"

namespace pm {

OstrelSdk::OstrelSdk(const Settings& settings, AnalyticsLog& analytics, IClock& clock, FrameScheduler& scheduler,
                     Random& random, AssetLoader& assets, Node& uiRoot, bool headless)
    : _dispatcher(scheduler),
      _reporter(analytics, clock, scheduler),
      _attribution(scheduler, settings, _reporter),
      _mediation(settings.ads, random, scheduler, assets, uiRoot, headless),
      _adapter(_mediation, scheduler, _ad, _dispatcher, _reporter) {
    // The ad object and the adapter refer to each other, so this half of the link waits until both
    // exist.
    _ad.SetAdapter(_adapter);
}

OstrelSdk& OstrelSdk::Install(ServiceRegistry& registry, bool headless) {
    registry.Bind<OstrelSdk, OstrelSdk>([headless](ServiceRegistry& r) {
        return std::make_unique<OstrelSdk>(r.Get<Settings>(), r.Get<AnalyticsLog>(), r.Get<IClock>(),
                                           r.Get<FrameScheduler>(), r.Get<Random>(), r.Get<AssetLoader>(),
                                           r.Get<SceneRoots>().ui, headless);
    });
    // Asking for the SDK here gives the instance whose members are bound below.
    OstrelSdk& sdk = registry.Get<OstrelSdk>();
    registry.BindInstance<OstrelAd>(sdk.Ad());
    registry.BindInstance<MediationSimulator>(sdk.Mediation());
    registry.BindInstance<pm::Attribution>(sdk.Attribution());
    return sdk;
}

void OstrelSdk::Start() {
    // A repeated call returns here, so the start report and the adapter's Init are not repeated.
    if (_started) return;
    _started = true;
    _reporter.Start();
    _config = OstrelConfig::Apply(OstrelConfig{});
    _adapter.Init(_config);
}

}  // namespace pm
