/*
 * Offers two ways out of the coupon tip, both sent as bus messages: one button swaps the wallet
 * side for the spin wheel, the other closes the tip and lets the game go on.
 */
#include "game/wallet/UICouponTip.h"

#include "game/shell/Events.h"

namespace pm {

UICouponTip::UICouponTip(Node& root, ServiceRegistry& registry)
    : BaseUI(root, registry), _bus(registry.Get<EventBus>()) {}

UICouponTip::~UICouponTip() {
    if (_BtnGotoSpin) _BtnGotoSpin->RemoveHandler();
    if (_BtnClose) _BtnClose->RemoveHandler();
}

void UICouponTip::InternalInit() {
    _BtnGotoSpin = std::make_unique<SimpleButton>(Part("Card/BtnGotoSpin"));
    _BtnClose = std::make_unique<SimpleButton>(Part("Card/BtnClose"));
    _text = Part("Card/Text").GetText();
    _BtnGotoSpin->AddHandler([this] { OnBtnGotoSpin(); });
    _BtnClose->AddHandler([this] { OnBtnClose(); });
}

void UICouponTip::OnBtnGotoSpin() {
    // The wallet and the account form may be closed already; a close message for a hidden panel
    // has no effect.
    _bus.Publish(EventRdmWallet{false, {}});
    _bus.Publish(EventRdmCashOut{false, std::nullopt});
    _bus.Publish(EventUICouponTip{false});
    _bus.Publish(EventSpin{true, std::nullopt});
}

void UICouponTip::OnBtnClose() {
    // The account form and the wallet it came from closed without letting the game go on: this does.
    _bus.Publish(EventGamePause{false});
    _bus.Publish(EventUICouponTip{false});
}

}  // namespace pm
