/*
 * Takes a cash-out item from the opening event and carries it through a submission. OnBtnSure
 * checks the coupon count and the two entries, raises the mask and sends the request; the answer
 * comes back through OnSubmitted or OnFailed, which lower the mask again. An accepted answer
 * starts RecordOrder, which waits for server time, stores the order and closes the form, while
 * SpendCoupon does its part without that wait. These steps share _item, which stays set between
 * shows, and the mask doubles as the flag that blocks a second submission.
 */
#include "game/wallet/UICashoutLogin.h"

#include "engine/core/Log.h"
#include "engine/platform/TextInput.h"
#include "engine/tween/Tweener.h"
#include "game/persist/TimeHelper.h"
#include "game/reward/IFxController.h"
#include "game/rewardclient/RdmApi.h"
#include "game/rewardclient/RdmBase.h"
#include "game/shell/CsEx.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"
#include "game/ui/IAudio.h"
#include "game/wallet/IWalletDb.h"

#include <nlohmann/json.hpp>

namespace pm {

using RdmNS::RdmApi;

namespace {

// The request number is appended, so the line break puts it on a line of its own.
constexpr const char* kSubmitted = "Your redeem request has been submitted.\r\n";
constexpr const char* kNoServer = "Server not responding";

// A cancelled wait still ends the caller; any other failure reads as "not loaded".
Task<ServerTimeData> AskServerTime() {
    ServerTimeData time;
    try {
        time = co_await TimeHelper::LodingServerTime();
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        Log::Error("UICashoutLogin: server time unavailable: {}", e.what());
    }
    co_return time;
}

}  // namespace

UICashoutLogin::UICashoutLogin(Node& root, ServiceRegistry& registry)
    : BaseUI(root, registry), _bus(registry.Get<EventBus>()) {}

// The order coroutine and the message tween both work on this panel, so they are stopped before
// its members go.
UICashoutLogin::~UICashoutLogin() {
    _lifetime.End();
    _msgAnim.Kill();
}

float UICashoutLogin::CoupleCount() const { return RdmApi::GetCash(GameConst::Spin_Currency_Coupon); }

void UICashoutLogin::InternalInit() {
    _walletDb = _registry.TryGet<IWalletDb>();
    _fxController = _registry.TryGet<IFxController>();
    _audio = _registry.TryGet<IAudio>();
    TextInput& keyboard = _registry.Get<TextInput>();
    go_InputAccount = std::make_unique<TextField>(Part("Card/InputAccount"), keyboard);
    go_InputEmail = std::make_unique<TextField>(Part("Card/InputEmail"), keyboard);
    for (TextField* field : {go_InputAccount.get(), go_InputEmail.get()})
        field->OnRefused([this] { _bus.Publish(EventTip("An account has at most 254 characters")); });
    go_AccountTip = Part("Card/LabelAccount").GetText();
    go_AccountTip2 = Part("Card/LabelEmail").GetText();
    go_TxtCoupon = Part("Card/Coupon/Text").GetText();
    go_BtnSure = std::make_unique<SimpleButton>(Part("Card/BtnSure"));
    go_BtnCloseW = std::make_unique<SimpleButton>(Part("Card/BtnClose"));
    go_Mask = &Part("Mask");
    go_ContainerMsg = &Part("ContainerMsg");
    go_info = &Part("ContainerMsg/Info");
    go_TxtMsg = Part("ContainerMsg/Info/Text").GetText();
    go_BtnOk = std::make_unique<SimpleButton>(Part("ContainerMsg/Info/BtnOk"));
    go_BtnSure->AddHandler([this] { OnBtnSure(); });
    go_BtnCloseW->AddHandler([this] { OnBtnClose(); });
    go_BtnOk->AddHandler([this] { OnBtnOk(); });
}

void UICashoutLogin::RefreshCoupon() { go_TxtCoupon->SetString(CsEx::DefaultNumber(CoupleCount())); }

void UICashoutLogin::InternalAnimShow(const std::any& obj) {
    RefreshCoupon();
    go_ContainerMsg->SetActive(false);
    go_Mask->SetActive(false);
    // A show whose event carries no item keeps the item of the last one.
    if (const auto* e = std::any_cast<EventRdmCashOut>(&obj); e && e->Item) _item = e->Item;
    if (!_item || !_walletDb) return;
    // Points into the wallet store and stays null for a currency that is neither of the two; the
    // labels and both fields then keep what they had.
    const std::optional<std::string>* email = nullptr;
    if (_item->currency == GameConst::Currency_PP) {
        go_AccountTip->SetString("PAYPAL ACCOUNT");
        go_AccountTip2->SetString("PAYPAL ACCOUNT AGAIN");
        email = &_walletDb->PPEmail();
    } else if (_item->currency == GameConst::Currency_Amazon) {
        go_AccountTip->SetString("AMAZON ACCOUNT");
        go_AccountTip2->SetString("AMAZON ACCOUNT AGAIN");
        email = &_walletDb->AmaEmail();
    }
    if (!email) return;
    // Both fields start from the stored address, so a returning player passes the equality check
    // without typing. With no stored address they are blank.
    go_InputAccount->SetText(email->value_or(""));
    go_InputEmail->SetText(email->value_or(""));
}

std::string UICashoutLogin::Message() const {
    return go_ContainerMsg && go_ContainerMsg->ActiveSelf() ? go_TxtMsg->String() : std::string();
}

void UICashoutLogin::OnBtnSure() {
    if (!_item || !_walletDb || Blocked()) return;
    const std::string email = go_InputEmail->GetText();
    const std::string account = go_InputAccount->GetText();
    // The address goes to the wallet store before the checks, so an entry that is refused below
    // has still been handed over.
    _walletDb->UpdateEmail(_item->currency, email);
    // Comes before the checks on the entries: with no coupon left, the form gives way to the
    // coupon tip whatever was typed.
    if (CoupleCount() <= 0) {
        _bus.Publish(EventRdmCashOut{false, std::nullopt});
        _bus.Publish(EventUICouponTip{true});
        return;
    }
    if (_audio) _audio->PlayUIClick();
    if (account != email) {
        ShowMessage("The account number that needs to be entered twice is the same");
        return;
    }
    if (!RdmBase::CheckEmail(email)) {
        ShowMessage("Incorrect email address format. It should be user@example.com");
        return;
    }
    // Raised before the send, because the callbacks lower it: if one ran inside the call, a mask
    // raised afterwards would stay up.
    go_Mask->SetActive(true);
    // The callbacks may outlive this panel. They test the token before they touch the captured
    // pointer and do nothing once the lifetime has ended.
    std::weak_ptr<const void> alive = _lifetime.Token();
    RdmItem item = *_item;
    RdmApi::SendReviewByItem(
        email, account, item,
        [this, alive](const std::string& result, int64_t) {
            if (!alive.expired()) OnSubmitted(result);
        },
        [this, alive](int64_t code, const std::string& message) {
            if (!alive.expired()) OnFailed(code, message);
        });
    // A closed reward layer sends nothing and calls back never: the blocker must not stay up.
    if (RdmApi::GetRdmStatus() != RdmStatus::RDM_OPEN) OnFailed(-1, "the reward layer is not open");
}

// Takes two shapes of answer. An object such as {"state":{"code":0},"data":{"review_id":"A7"}}
// needs an integer code and a string id; this one shows A7 in the box and records an order. An
// answer that is not an object, such as a bare 12345, is taken as the request number itself and
// shown as it came.
void UICashoutLogin::OnSubmitted(std::string result) {
    if (!_item) return;
    RdmItem item = *_item;
    // With exceptions off, text that is not JSON gives a discarded value instead of a throw;
    // is_object() is false for it, so it goes to the bare-number branch.
    nlohmann::json json = nlohmann::json::parse(result, nullptr, false);
    if (json.is_object()) {
        const nlohmann::json* code = nullptr;
        const nlohmann::json* reviewId = nullptr;
        if (auto state = json.find("state"); state != json.end() && state->is_object()) {
            if (auto c = state->find("code"); c != state->end() && c->is_number_integer()) code = &*c;
        }
        if (auto data = json.find("data"); data != json.end() && data->is_object()) {
            if (auto r = data->find("review_id"); r != data->end() && r->is_string()) reviewId = &*r;
        }
        if (!code || !reviewId) {
            // Not the accepted form and not a request number: the request's fate is unknown.
            Log::Error("submit answered with an unreadable result: {}", result.substr(0, 200));
            ShowMessage(kNoServer);
            go_Mask->SetActive(false);
            return;
        }
        if (code->get<int64_t>() != 0) {
            ShowMessage(kNoServer);
        } else {
            ShowMessage(kSubmitted + reviewId->get<std::string>());
            _bus.Publish(EventTip("Will be redeemed within 14 working days, please be patient!"));
            RecordOrder(item, true).Detach();
        }
    } else {
        ShowMessage(kSubmitted + result);
        RecordOrder(item, true).Detach();
    }
    SpendCoupon(item);
}

// Takes the item by value, since the coroutine can go on after OnSubmitted and its local copy are
// gone. _walletDb needs no check here: OnBtnSure sends nothing without it.
Task<void> UICashoutLogin::RecordOrder(RdmItem item, bool close) {
    co_await BindLifetime(_lifetime);
    ServerTimeData time = co_await AskServerTime();
    if (!time.IsLoadSuc) {
        // The server took the request and the balance is debited: the order must not be lost for want of
        // a clock, so it is dated by the device's best guess of server time.
        Log::Error("UICashoutLogin: no server time for the order of {}; recorded at the last known time",
                   item.name);
    }
    _walletDb->Redeem(item.currency, item.name, time.IsLoadSuc ? time.UnixSecTimeStamp : TimeHelper::Now(true));
    if (close) Close();
}

// The label is refreshed after the debit, so that it shows the count left. The money message
// carries a negative value: an item worth 10 publishes -10, where the collect panel publishes its
// reward unnegated.
void UICashoutLogin::SpendCoupon(const RdmItem& item) {
    if (_fxController) _fxController->LocalAddMoney(GameConst::Spin_Currency_Coupon, -1);
    RefreshCoupon();
    _bus.Publish(EFxPPMoneyChange{-item.value, item.currency, {}});
    go_Mask->SetActive(false);
}

void UICashoutLogin::OnFailed(int64_t code, const std::string& message) {
    Log::Error("submit fail {} {}", code, message);
    ShowMessage(kNoServer);
    go_Mask->SetActive(false);
}

void UICashoutLogin::ShowMessage(const std::string& text) {
    // A closing tween still running from OnBtnOk would switch the box off at its end and take the
    // new text with it.
    _msgAnim.Kill();
    go_ContainerMsg->SetActive(true);
    go_TxtMsg->SetString(text);
    go_info->SetScale({0, 0, 1});
    _msgAnim = _tweener.Scale(*go_info, 1.f, kMessageAnim);
}

void UICashoutLogin::OnBtnOk() {
    if (_audio) _audio->PlayUIClick();
    _msgAnim.Kill();
    // The box is switched off only when the shrink has completed, so Message() still returns the
    // text until then.
    _msgAnim = _tweener.Scale(*go_info, 0.f, kMessageAnim).OnComplete([this] { go_ContainerMsg->SetActive(false); });
}

void UICashoutLogin::OnBtnClose() {
    if (_audio) _audio->PlayUIClick();
    _bus.Publish(EventGamePause{false});
    Close();
}

void UICashoutLogin::Close() {
    // Leads back to the wallet at the item's currency. Both steps are bus messages, since the
    // controller does the showing and hiding.
    if (_item) _bus.Publish(EventRdmWallet{true, _item->currency});
    _bus.Publish(EventRdmCashOut{false, std::nullopt});
}

}  // namespace pm
