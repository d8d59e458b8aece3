/*
 * Turns the game's banner wishes into mediation calls, and the mediation's banner events into
 * reports and game callbacks. The wanted position is remembered apart from the unit id, so showing
 * and Init may come in either order. Events arrive through the relay, are reported first and then
 * go to the game's listener.
 */
#include "game/sdk/BannerAdController.h"

#include "game/sdk/AdControllerSupport.h"
#include "game/sdk/MediationBridge.h"
#include "game/sdk/OstrelReports.h"

namespace pm {

BannerAdController::BannerAdController(MediationSimulator& mediation, OstrelAd& ad, MainThreadDispatcher& dispatcher,
                                       OstrelReporter& reporter, std::string mediationType)
    : _mediation(mediation), _ad(ad), _reporter(reporter), _mediationType(std::move(mediationType)),
      _relay(dispatcher, *this) {
    _mediation.SetBannerListener(&_relay);
}

BannerAdController::~BannerAdController() {
    // Clears the registration only if it is still this relay, so that a listener set later by
    // someone else stays in place.
    if (_mediation.BannerListener() == &_relay) _mediation.SetBannerListener(nullptr);
}

void BannerAdController::Init(const std::string& unitId) {
    // An id such as "abc" is ignored and leaves the earlier state untouched, including a unit id
    // already accepted.
    if (!IsUsableUnitId(unitId)) return;
    _hasInit = true;
    _unitId = unitId;
    if (_wanted) ShowOrReShow(*_wanted);
}

void BannerAdController::ShowOrReShow(BannerPos pos) {
    // Stored even before Init, which shows the banner once a usable id arrives. It stays set after
    // showing, so a further Init shows the banner again with the new id.
    _wanted = pos;
    if (!_hasInit) return;
    _mediation.ShowBanner(_unitId, pos == BannerPos::TOP ? MediationSimulator::BannerPosition::Top
                                                         : MediationSimulator::BannerPosition::Bottom);
}

void BannerAdController::Hide() {
    // Forgets the wish as well, otherwise a later Init would bring back a banner the game has
    // hidden.
    _wanted.reset();
    if (_hasInit) _mediation.HideBanner();
}

void BannerAdController::OnBannerImpression(const std::string& unitId, const MediationAdInfo& info) {
    OstrelCallbackInfo callbackInfo = ToCallbackInfo(info);
    _reporter.Report(OstrelEvent::AD_SHOW, BuildAdShow(_mediationType, unitId, OstrelAdType::banner, &callbackInfo));
    Forward([unitId, callbackInfo](OstrelBannerAdListener& l) { l.onAdImpress(unitId, callbackInfo); });
}

void BannerAdController::OnBannerClicked(const std::string& unitId, const MediationAdInfo& info) {
    OstrelCallbackInfo callbackInfo = ToCallbackInfo(info);
    _reporter.Report(OstrelEvent::AD_CLICK, BuildAdClick(_mediationType, unitId, OstrelAdType::banner, &callbackInfo));
    Forward([unitId, callbackInfo](OstrelBannerAdListener& l) { l.onAdClick(unitId, callbackInfo); });
}

// The game's listener is looked up at each event, so a replaced one takes effect from the next
// event on, and with none registered the event is only reported.
void BannerAdController::Forward(std::function<void(OstrelBannerAdListener&)> call) {
    CallListener(_ad, &OstrelAd::BannerAdListener, call);
}

}  // namespace pm
