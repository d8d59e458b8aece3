/*
 * Plays the part of an ad network: loads are timers, fills are invented records and a fullscreen
 * advert is a test view with a countdown. State is kept per format and placement and goes from
 * empty to loading to ready, then back to empty when shown or when a load fails. At most one
 * fullscreen advert shows at a time. Outcomes are decided in the frame code but reported through a
 * separate delivery thread, which looks up the listener under a mutex. A frame action waits for
 * that thread, so reports arrive at a fixed point of the frame.
 */
#include "game/sdk/MediationSimulator.h"

#include <algorithm>
#include <cmath>

namespace pm {
namespace {

// Builds the record from format and placement alone, so the same pair gives the same record: a
// rewarded placement "abc" yields the source "sim_rv_abc".
MediationAdInfo SimulatedFill(MediationFormat format, const std::string& placement) {
    return MediationAdInfo{.networkFirmId = "1",
                           .adSourceId = (format == MediationFormat::Rewarded ? "sim_rv_" : "sim_int_") + placement,
                           .networkPlacementId = "test_" + placement,
                           .revenue = format == MediationFormat::Rewarded ? "0.0120" : "0.0060"};
}

MediationAdInfo SimulatedBanner(const std::string& unitId) {
    return MediationAdInfo{.networkFirmId = "1",
                           .adSourceId = "sim_banner_" + unitId,
                           .networkPlacementId = "test_" + unitId,
                           .revenue = "0.0004"};
}

}  // namespace

MediationSimulator::MediationSimulator(const AdSimulation& settings, Random& random, FrameScheduler& scheduler,
                                       AssetLoader& assets, Node& uiRoot, bool headless)
    : _settings(settings), _random(random), _scheduler(scheduler), _assets(assets), _uiRoot(uiRoot),
      _headless(headless),
      _waitForDelivery(scheduler.AddAction(kDeliveredOrder, [this] { _thread.WaitUntilDelivered(); },
                                           FrameScheduler::Pace::OnDemand)) {}

// The thread stops first, because its jobs use the listener table of this object. Timers and
// actions capture this as well, so they are taken back before the members go.
MediationSimulator::~MediationSimulator() {
    _thread.Stop();
    _scheduler.RemoveAction(_waitForDelivery);
    for (auto& [key, slot] : _slots) slot.timer.Dispose();
    if (_showing) {
        _showing->timer.Dispose();
        _scheduler.RemoveAction(_showing->countdown);
        _showing.reset();
    }
    // Looked up through its handle, since the node may already have gone with the UI tree.
    if (Node* banner = _banner.Get()) banner->Destroy();
}

// Waits for a callback in progress, as that holds the same mutex. A callback that called this
// directly would block itself; the relays only post, so they don't.
void MediationSimulator::SetListener(MediationFormat format, MediationFullscreenListener* listener) {
    std::lock_guard lock(_listenerMutex);
    _listeners[Index(format)] = listener;
}

MediationFullscreenListener* MediationSimulator::Listener(MediationFormat format) const {
    std::lock_guard lock(_listenerMutex);
    return _listeners[Index(format)];
}

void MediationSimulator::SetBannerListener(MediationBannerListener* listener) {
    std::lock_guard lock(_listenerMutex);
    _bannerListener = listener;
}

MediationBannerListener* MediationSimulator::BannerListener() const {
    std::lock_guard lock(_listenerMutex);
    return _bannerListener;
}

void MediationSimulator::HandOver(std::function<void()> call) {
    _thread.Deliver(std::move(call));
    // The next frame waits for the delivery and drains what it posted, even in a window that would sleep.
    _scheduler.RequestFrame();
}

void MediationSimulator::Deliver(MediationFormat format, std::function<void(MediationFullscreenListener&)> call) {
    HandOver([this, format, call = std::move(call)] {
        // Held through the call, so a listener taken away is never called after SetListener returns.
        std::lock_guard lock(_listenerMutex);
        // The listener is looked up at delivery, not when the event happened; with none registered
        // the event is dropped.
        if (MediationFullscreenListener* listener = _listeners[Index(format)]) call(*listener);
    });
}

void MediationSimulator::DeliverBanner(std::function<void(MediationBannerListener&)> call) {
    HandOver([this, call = std::move(call)] {
        std::lock_guard lock(_listenerMutex);
        if (_bannerListener) call(*_bannerListener);
    });
}

void MediationSimulator::Load(MediationFormat format, const std::string& placement) {
    Slot& slot = _slots[{format, placement}];
    // A load already running or an advert already waiting makes this a no-op with no callback, so
    // repeated requests are harmless.
    if (slot.state != SlotState::Empty) return;
    slot.state = SlotState::Loading;
    slot.timer =
        _scheduler.After(_settings.loadDelaySeconds, [this, format, placement] { FinishLoad(format, placement); });
}

bool MediationSimulator::IsReady(MediationFormat format, const std::string& placement) const {
    auto it = _slots.find({format, placement});
    return it != _slots.end() && it->second.state == SlotState::Ready;
}

bool MediationSimulator::Happens(double rate) {
    // The ends are exact: a rate of 0 never happens and a rate of 1 always does.
    return rate >= 1 || (rate > 0 && _random.Value() < rate);
}

// Returns 0 for success or an error code. Scripted codes go first, one per load, and skip the
// draws. Otherwise the network failure is drawn before the fill: with even draws, a failure rate
// of 0.1 and a fill rate of 0.9 give 10% network errors, 9% no fill and 81% ready.
int MediationSimulator::DrawLoadFailure(MediationFormat format) {
    auto& scripted = _failLoads[Index(format)];
    if (!scripted.empty()) {
        int code = scripted.front();
        scripted.pop_front();
        return code;
    }
    if (Happens(_settings.failureRate)) return kErrorNetwork;
    if (!Happens(_settings.fillRate)) return kErrorNoFill;
    return 0;
}

void MediationSimulator::FinishLoad(MediationFormat format, const std::string& placement) {
    Slot& slot = _slots[{format, placement}];
    int code = DrawLoadFailure(format);
    // Set before the report goes out, so IsReady is already true when the listener hears of the
    // load, and a failed slot accepts the retry.
    slot.state = code == 0 ? SlotState::Ready : SlotState::Empty;
    if (code == 0) slot.info = SimulatedFill(format, placement);
    Deliver(format, [placement, code](MediationFullscreenListener& listener) {
        if (code == 0) listener.OnAdLoaded(placement);
        else listener.OnAdLoadFailed(placement, code);
    });
}

void MediationSimulator::Show(MediationFormat format, const std::string& placement) {
    auto it = _slots.find({format, placement});
    bool ready = it != _slots.end() && it->second.state == SlotState::Ready;
    // Copied now for the report; a slot that isn't ready gives an empty record.
    MediationAdInfo info = ready ? it->second.info : MediationAdInfo{};
    int code = 0;
    // Checked first, so a show refused because another advert is up leaves a ready advert in its
    // slot.
    if (_showing) {
        code = kErrorAlreadyShowing;
    } else if (!ready) {
        code = kErrorNotReady;
    } else {
        // The advert is spent even if a scripted failure follows, so a new Load is needed either
        // way.
        it->second.state = SlotState::Empty;
        auto& scripted = _failShows[Index(format)];
        if (!scripted.empty()) {
            code = scripted.front();
            scripted.pop_front();
        }
    }
    if (code != 0) {
        Deliver(format, [placement, code, info](MediationFullscreenListener& l) {
            l.OnAdDisplayFailed(placement, code, info);
        });
        return;
    }

    _showing = std::make_unique<Showing>();
    Showing& s = *_showing;
    s.format = format;
    s.placement = placement;
    s.info = info;
    s.endsAt = _scheduler.Clock().RunTime() + _settings.videoSeconds;
    s.view = std::make_unique<TestAdvert>(_assets, _uiRoot, format, [this] { Close(); }, [this] { Click(); });
    // Rounded up as in UpdateCountdown, so 2.5 seconds start at 3.
    s.view->SetCountdown(static_cast<int>(std::ceil(_settings.videoSeconds)));
    s.countdown = _scheduler.AddAction(0, [this] { UpdateCountdown(); });
    if (_closeNextEarly) {
        _closeNextEarly = false;
        // Closes halfway, a 30 second video after 15. FinishVideo is never scheduled, so no reward
        // is reported.
        s.timer = _scheduler.After(_settings.videoSeconds / 2, [this] { Close(); });
    } else {
        s.timer = _scheduler.After(_settings.videoSeconds, [this] { FinishVideo(); });
    }
    Deliver(format, [placement, info](MediationFullscreenListener& l) { l.OnAdDisplayed(placement, info); });
}

void MediationSimulator::UpdateCountdown() {
    if (!_showing || _showing->finished) return;
    // The frame may run past the end before the timer has fired; the floor keeps the count from
    // going negative. With 4.2 seconds left the view shows 5, and 0 only once the time is up.
    double left = std::max(0.0, _showing->endsAt - _scheduler.Clock().RunTime());
    _showing->view->SetCountdown(static_cast<int>(std::ceil(left)));
}

// The end of the video earns the reward, not the closing; the advert stays up until Close runs.
void MediationSimulator::FinishVideo() {
    if (!_showing) return;
    _showing->finished = true;
    _showing->view->ShowClose();
    if (_showing->format == MediationFormat::Rewarded) {
        Deliver(MediationFormat::Rewarded, [placement = _showing->placement, info = _showing->info](
                                               MediationFullscreenListener& l) { l.OnAdReceivedReward(placement, info); });
    }
    // Without a window nobody can press the close button, and the advert would block every later
    // show.
    if (_headless) Close();
}

void MediationSimulator::Close() {
    if (!_showing) return;
    // Taken out and cleared first, so a second Close finds nothing and only one hidden report goes
    // out.
    Showing s = std::move(*_showing);
    _showing.reset();
    // When closed before the end, this keeps FinishVideo from firing later and acting on the next
    // advert.
    s.timer.Dispose();
    _scheduler.RemoveAction(s.countdown);
    s.view.reset();
    Deliver(s.format, [placement = s.placement, info = s.info](MediationFullscreenListener& l) {
        l.OnAdHidden(placement, info);
    });
}

void MediationSimulator::Click() {
    if (!_showing) return;
    // Copies, because the advert may be closed before the delivery thread runs the call.
    Deliver(_showing->format, [placement = _showing->placement, info = _showing->info](MediationFullscreenListener& l) {
        l.OnAdClicked(placement, info);
    });
}

Node* MediationSimulator::AdvertView() const { return _showing ? _showing->view->View() : nullptr; }

void MediationSimulator::ShowBanner(const std::string& unitId, BannerPosition position) {
    Node* banner = _banner.Get();
    if (!banner) {
        banner = &_uiRoot.AddChild(_assets.Instantiate(kBannerTemplate));
        _banner = banner->Handle();
        // Added only when the node is created; adding it on each show would report one press
        // several times.
        if (Button* button = banner->GetButton()) button->AddListener([this] { OnBannerPressed(); });
    }
    // Anchor and pivot share the edge, 0 for the bottom and 1 otherwise, so the banner lies inside
    // the root against that side.
    float edge = position == BannerPosition::Bottom ? 0.f : 1.f;
    banner->SetAnchor({0.5f, edge});
    banner->SetPivot({0.5f, edge});
    // As wide as the root at the time of the call; the height stays the banner's own.
    banner->SetSize({_uiRoot.Size().x, banner->Size().y});
    banner->SetActive(true);
    _bannerUnitId = unitId;
    // Sent on every call, so showing a hidden or visible banner again counts as another
    // impression.
    DeliverBanner([unitId](MediationBannerListener& l) { l.OnBannerImpression(unitId, SimulatedBanner(unitId)); });
}

void MediationSimulator::HideBanner() {
    // Only deactivated, so the next ShowBanner reuses the node and its button listener.
    if (Node* banner = _banner.Get()) banner->SetActive(false);
}

void MediationSimulator::OnBannerPressed() {
    // Reports the unit id of the latest ShowBanner, as the one button serves them all.
    DeliverBanner([unitId = _bannerUnitId](MediationBannerListener& l) { l.OnBannerClicked(unitId, SimulatedBanner(unitId)); });
}

// Codes queue up per format: two calls decide the next two loads, in order. A code of 0 forces a
// success.
void MediationSimulator::FailNextLoad(MediationFormat format, int code) { _failLoads[Index(format)].push_back(code); }

// Used up only by a show that finds a ready advert and nothing else showing; other refusals leave
// the queue as it is.
void MediationSimulator::FailNextShow(MediationFormat format, int code) { _failShows[Index(format)].push_back(code); }

}  // namespace pm
