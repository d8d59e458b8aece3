/*
 * Passes advert requests to the SDK's adapter and reports what becomes of them on the event bus. A
 * request first stores its place id, because the callbacks ignore the unit id they are given and
 * publish under the stored place. Rewarded videos and interstitials store theirs separately, so a
 * request of one kind does not relabel the other's events. A request made while nothing is loaded
 * shows nothing and publishes nothing.
 */
#include "game/ads/GameADController.h"

#include "engine/core/Log.h"

namespace pm {

// Both references are kept, and the destructor still calls into the SDK object, so the bus and the
// SDK object must outlive the controller.
GameADController::GameADController(EventBus& bus, OstrelAd& ad) : _bus(bus), _ad(ad) {
    _ad.SetOstrelRewardedVideoListener(this);
    _ad.SetOstrelInterstitialAdListener(this);
    _ad.SetOstrelBannerAdListener(this);
    // A static function needs no instance, so the hook can stay installed after the controller is
    // gone.
    OstrelConfig::configLoader = &GameADController::OstrelConigLoader;
}

// A slot is cleared only while it still points here, so a listener registered later by another
// object stays in place.
GameADController::~GameADController() {
    // Callbacks still queued in the SDK find no listener instead of a dead one.
    if (_ad.RewardedVideoListener() == this) _ad.SetOstrelRewardedVideoListener(nullptr);
    if (_ad.InterstitialAdListener() == this) _ad.SetOstrelInterstitialAdListener(nullptr);
    if (_ad.BannerAdListener() == this) _ad.SetOstrelBannerAdListener(nullptr);
}

OstrelConfig GameADController::OstrelConigLoader(const OstrelConfig& config) {
    Log::Info("run into the loader");
    return config;
}

void GameADController::Publish(const std::string& place, ADStatus status) { _bus.Publish(EADEvent{place, status}); }

void GameADController::ShowRewardAd(const std::string& placeId, bool useCoupon) {
    // Only the latest place is remembered, and it is set before the video is shown so that the
    // start, click and close callbacks find it.
    _adPlace = placeId;
    if (useCoupon) {
        // The same status ends a rewarded video, so both ways of earning the reward look alike on
        // the bus.
        Publish(placeId, ADStatus::GIVEN);
        return;
    }
    AdapterInterface& adapter = _ad.Adapter();
    if (adapter.HasReward()) adapter.ShowReward(placeId);
}

void GameADController::ShowInterstitialAD(const std::string& placeId) {
    _inteAdPlace = placeId;
    AdapterInterface& adapter = _ad.Adapter();
    if (adapter.HasInterstitial()) adapter.ShowInterstitial(placeId);
}

// The game has no wake-up or icon adverts.
void GameADController::ShowWakeup(const std::string&) {}
void GameADController::ShowIconAD() {}
void GameADController::HideIconAD() {}

void GameADController::ShowBannerAD() { _ad.Adapter().ShowOrReShowBanner(BannerPos::BOTTOM); }

void GameADController::HideBannerAD() { _ad.Adapter().HideBanner(); }

bool GameADController::IsInterstitialReady(const std::string&) { return _ad.Adapter().HasInterstitial(); }

bool GameADController::IsRewardReadyAD() { return _ad.Adapter().HasReward(); }

void GameADController::onRewardedVideoAdPlayStart(const std::string&, const OstrelCallbackInfo&) {
    Publish(_adPlace, ADStatus::OPEN);
}

// A failed video publishes nothing: the screen that asked keeps waiting and its button can be pressed again.
void GameADController::onRewardedVideoAdPlayFail(const std::string&, int, const OstrelCallbackInfo&) {}

// Closing yields exactly one event: GIVEN with the reward, CLOSE without it. A listener waiting
// for the end of a video has to handle both.
void GameADController::onRewardedVideoAdPlayClosed(const std::string&, const OstrelCallbackInfo&, bool isReward) {
    Publish(_adPlace, isReward ? ADStatus::GIVEN : ADStatus::CLOSE);
}

void GameADController::onRewardedVideoAdPlayClicked(const std::string&, const OstrelCallbackInfo&) {
    Publish(_adPlace, ADStatus::CLICK);
}

// An interstitial announces itself with SHOW, whereas a rewarded video uses OPEN.
void GameADController::onInterstitialAdShow(const std::string&, const OstrelCallbackInfo&) {
    Publish(_inteAdPlace, ADStatus::SHOW);
}

void GameADController::onInterstitialAdClose(const std::string&, const OstrelCallbackInfo&) {
    Publish(_inteAdPlace, ADStatus::CLOSE);
}

void GameADController::onInterstitialAdClick(const std::string&, const OstrelCallbackInfo&) {
    Publish(_inteAdPlace, ADStatus::CLICK);
}

// Banner impressions and clicks concern nobody in the game.
void GameADController::onAdImpress(const std::string&, const OstrelCallbackInfo&) {}
void GameADController::onAdClick(const std::string&, const OstrelCallbackInfo&) {}

}  // namespace pm
