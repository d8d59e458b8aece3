/*
 * Connects the top bar's buttons to bus events and writes the balances and the score. Clicks do no
 * work of their own beyond a sound and publishing; other code opens the panels. Visibility is
 * pushed in from outside through the Show and Set methods, except that the phone button also hides
 * itself when the prize event arrives.
 */
#include "game/ui/TopInfo.h"

#include "engine/core/FrameScheduler.h"
#include "game/board/IScreen.h"
#include "game/prize/IphoneDb.h"
#include "game/shell/Events.h"
#include "game/shell/Utils.h"
#include "game/ui/IAudio.h"

#include <stdexcept>

namespace pm {

namespace {
Node& Part(Node& node, const char* path) {
    Node* n = node.Find(path);
    if (!n) throw std::runtime_error(std::string("top bar has no part ") + path);
    return *n;
}
constexpr int kPauseCooldownMs = 333;
}  // namespace

TopInfo::TopInfo(Node& node, Node& progress, EventBus& bus, IAudio& audio, ICamera& camera, Tweener& tweener,
                 const IphoneDb* phoneDb)
    : _bus(bus),
      _audio(audio),
      _camera(camera),
      _phoneDb(phoneDb),
      _pauseBtn(std::make_unique<SimpleButton>(Part(node, "Pause"))),
      _ppBtn(std::make_unique<SimpleButton>(Part(node, "PP"))),
      _btnDaily(std::make_unique<SimpleButton>(Part(node, "Daily"))),
      _btnAmazon(std::make_unique<SimpleButton>(Part(node, "Amazon"))),
      _btnSpin(std::make_unique<SimpleButton>(Part(node, "Spin"))),
      _btnIphone(std::make_unique<SimpleButton>(Part(node, "Iphone"))),
      _levelBar(std::make_unique<LevelBar>(Part(progress, "LevelBar"), tweener, camera)),
      _scoreTextText(&Part(progress, "ScoreBox/Score").AddText()),
      _ppNumTxt(&Part(node, "PP/Num").AddText()),
      _amazonNumTxt(&Part(node, "Amazon/Num").AddText()) {
    // Registered only after every part was found: if a lookup above throws, the destructor does
    // not run, and no subscription to a dead object is left behind.
    _bus.Register(EventNames::EventIphoneGetSuc, EventBus::kDefaultGroup, this, &TopInfo::OnIphoneGetSuc);
    _pauseBtn->AddHandler([this] { OnPauseClick(); });
    _ppBtn->AddHandler([this] { OnPPClick(); });
    _btnDaily->AddHandler([this] { OnSignClick(); });
    _btnSpin->AddHandler([this] { OnSpinClick(); });
    _btnAmazon->AddHandler([this] { OnAmazonClick(); });
    _btnIphone->AddHandler([this] { OnIphoneClick(); });
    // The daily and phone buttons start hidden until ShowBtnSign and SetPPBtnActive turn them on.
    ShowBtnSign(false);
    _btnIphone->Root().SetActive(false);
}

TopInfo::~TopInfo() {
    // Ends the detached pause cooldown's lifetime before the button it unlocks is destroyed.
    _lifetime.End();
    _bus.Remove(EventNames::EventIphoneGetSuc, EventBus::kDefaultGroup, this, &TopInfo::OnIphoneGetSuc);
    _pauseBtn->RemoveHandler();
    _btnDaily->RemoveHandler();
}

void TopInfo::OnPauseClick() {
    _audio.PlayUIClick();
    _bus.Publish(U2UChangeUI{true, "UIPause"});
    // UIPause sends the matching false when its return button is clicked.
    _bus.Publish(EventGamePause{true});
    PauseCooldown().Detach();
}

// A second tap while the panel opens would pause twice.
Task<void> TopInfo::PauseCooldown() {
    co_await BindLifetime(_lifetime);
    _pauseBtn->Lock();
    co_await Delay(kPauseCooldownMs);
    _pauseBtn->Unlock();
}

void TopInfo::OnPPClick() {
    _audio.PlayUIClick();
    // The wallet event is shared with the Amazon button; the name in it tells the two apart.
    _bus.Publish(EventRdmWallet{true, "PayPal"});
}

void TopInfo::OnAmazonClick() {
    _audio.PlayUIClick();
    _bus.Publish(EventRdmWallet{true, "Amazon"});
}

void TopInfo::OnSignClick() { _bus.Publish(EventRdmDaily{true}); }

void TopInfo::OnSpinClick() { _bus.Publish(EventSpin{true, std::nullopt}); }

void TopInfo::OnIphoneClick() { _bus.Publish(EventIphoneMain{true}); }

void TopInfo::OnIphoneGetSuc(const std::any&) { _btnIphone->Root().SetActive(false); }

void TopInfo::ShowBtnSign(bool isShow) { _btnDaily->Root().SetActive(isShow); }

// The score alone is displayed; the first argument is ignored.
void TopInfo::ShowTopInfo(int, double score) { _scoreTextText->SetString(Utils::ConvertScoreString(score)); }

std::string TopInfo::DollarText(const std::string& showinfo) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "5" becomes "$5", "$5" stays, and an empty text becomes "$".
    return showinfo.rfind('$', 0) == 0 ? showinfo : "$" + showinfo;
}

// One flag drives the PayPal, spin and phone buttons together. The phone button also needs a
// database whose prize is not yet claimed, so a later call with true does not bring it back while
// IsGetIphone holds.
void TopInfo::SetPPBtnActive(bool isShow, const std::string& showinfo) {
    _btnSpin->Root().SetActive(isShow);
    _btnIphone->Root().SetActive(isShow && _phoneDb && !_phoneDb->IsGetIphone());
    _ppBtn->Root().SetActive(isShow);
    _ppNumTxt->SetString(DollarText(showinfo));
}

void TopInfo::SetAmazonBtnActive(bool isShow, const std::string& showinfo) {
    _btnAmazon->Root().SetActive(isShow);
    _amazonNumTxt->SetString(DollarText(showinfo));
}

// Takes the icon's canvas position and converts it through the camera to a world point with input
// z 0. The button must have an "Icon" child.
Vec3 TopInfo::PPBtnPositon() const {
    const Vec2 canvas = _ppBtn->Root().Find("Icon")->WorldPosition();
    return _camera.UIScreenToWorldPoint({canvas.x, canvas.y, 0});
}

Vec3 TopInfo::AmazonBtnPosition() const {
    const Vec2 canvas = _btnAmazon->Root().Find("Icon")->WorldPosition();
    return _camera.UIScreenToWorldPoint({canvas.x, canvas.y, 0});
}

}  // namespace pm
