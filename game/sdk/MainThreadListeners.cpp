/*
 * Relays that stand between the mediation's delivery thread and the real listeners. Each callback
 * copies its arguments into a closure and posts it to the dispatcher, which later runs it against
 * the listener. A relay owns a small shared cell holding the listener's address, and queued
 * closures hold that cell only weakly. Destroying the relay therefore cancels whatever it still
 * has queued.
 */
#include "game/sdk/MainThreadListeners.h"

namespace pm {
namespace {

// The call runs only while the listener it was meant for is still there.
template <class Listener>
void PostWhileAlive(MainThreadDispatcher& dispatcher, const std::shared_ptr<Listener*>& listener,
                    std::function<void(Listener&)> call) {
    // A strong reference here would keep the cell alive in the queue, and the call would run after
    // the relay was gone.
    dispatcher.Post([weak = std::weak_ptr<Listener*>(listener), call = std::move(call)] {
        // The first star gives the cell's pointer, the second the listener. The cell tells whether
        // the relay lives, not the listener, so the listener must outlive its relay.
        if (auto alive = weak.lock()) call(**alive);
    });
}

}  // namespace

// Stores only the address and calls nothing, so a listener may pass itself in while it is still
// being constructed.
MainThreadFullscreenListener::MainThreadFullscreenListener(MainThreadDispatcher& dispatcher,
                                                           MediationFullscreenListener& listener)
    : _dispatcher(dispatcher), _listener(std::make_shared<MediationFullscreenListener*>(&listener)) {}

void MainThreadFullscreenListener::Post(std::function<void(MediationFullscreenListener&)> call) {
    PostWhileAlive(_dispatcher, _listener, std::move(call));
}

void MainThreadFullscreenListener::OnAdLoaded(const std::string& placement) {
    // Captured by value, because the reference may be dead by the time a later frame runs the
    // closure.
    Post([placement](MediationFullscreenListener& l) { l.OnAdLoaded(placement); });
}

void MainThreadFullscreenListener::OnAdLoadFailed(const std::string& placement, int code) {
    Post([placement, code](MediationFullscreenListener& l) { l.OnAdLoadFailed(placement, code); });
}

void MainThreadFullscreenListener::OnAdDisplayFailed(const std::string& placement, int code,
                                                     const MediationAdInfo& info) {
    // The whole advert record is copied too, so the mediation may change or drop its own at once.
    Post([placement, code, info](MediationFullscreenListener& l) { l.OnAdDisplayFailed(placement, code, info); });
}

void MainThreadFullscreenListener::OnAdDisplayed(const std::string& placement, const MediationAdInfo& info) {
    Post([placement, info](MediationFullscreenListener& l) { l.OnAdDisplayed(placement, info); });
}

void MainThreadFullscreenListener::OnAdClicked(const std::string& placement, const MediationAdInfo& info) {
    Post([placement, info](MediationFullscreenListener& l) { l.OnAdClicked(placement, info); });
}

void MainThreadFullscreenListener::OnAdHidden(const std::string& placement, const MediationAdInfo& info) {
    Post([placement, info](MediationFullscreenListener& l) { l.OnAdHidden(placement, info); });
}

void MainThreadFullscreenListener::OnAdReceivedReward(const std::string& placement, const MediationAdInfo& info) {
    Post([placement, info](MediationFullscreenListener& l) { l.OnAdReceivedReward(placement, info); });
}

// Same scheme as the fullscreen relay, with a cell of its own, so ending one relay leaves the
// other's queued calls alone.
MainThreadBannerListener::MainThreadBannerListener(MainThreadDispatcher& dispatcher, MediationBannerListener& listener)
    : _dispatcher(dispatcher), _listener(std::make_shared<MediationBannerListener*>(&listener)) {}

void MainThreadBannerListener::Post(std::function<void(MediationBannerListener&)> call) {
    PostWhileAlive(_dispatcher, _listener, std::move(call));
}

void MainThreadBannerListener::OnBannerImpression(const std::string& unitId, const MediationAdInfo& info) {
    Post([unitId, info](MediationBannerListener& l) { l.OnBannerImpression(unitId, info); });
}

void MainThreadBannerListener::OnBannerClicked(const std::string& unitId, const MediationAdInfo& info) {
    Post([unitId, info](MediationBannerListener& l) { l.OnBannerClicked(unitId, info); });
}

}  // namespace pm
