#include "game/wallet/ItemWallet.h"

#include "engine/core/FrameScheduler.h"
#include "game/persist/TimeHelper.h"
#include "game/shell/CsEx.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"

#include <limits>
#include <stdexcept>

namespace pm {

namespace {

Node& Child(Node& row, const char* path) {
    Node* n = row.Find(path);
    if (!n) throw std::runtime_error(std::string("wallet row has no ") + path);
    return *n;
}

std::string Fill(std::string text, const std::string& value) { return text.replace(text.find("{0}"), 3, value); }

}  // namespace

ItemWallet::ItemWallet(Node& row, IWalletDb& walletDb, EventBus& bus)
    : _row(row),
      _walletDb(walletDb),
      _bus(bus),
      _normal(Child(row, "Normal")),
      _containerCondi(Child(row, "ContainerCondi")),
      _txtCondiSuc(Child(row, "TxtCondiSuc")),
      _btnRedeem(std::make_unique<SimpleButton>(Child(row, "Normal/BtnRedeem"))),
      _txtCurrency(Child(row, "Normal/TxtCurrency").GetText()),
      _condiProg(Child(row, "ContainerCondi/CondiProg/Fill").GetFilledImage()),
      _txtProg(Child(row, "ContainerCondi/TxtProg").GetText()),
      _txtCondiTip(Child(row, "ContainerCondi/TxtCondiTip").GetText()),
      _txtTime(Child(row, "ContainerCondi/TxtTime").GetText()),
      _imgPP(Child(row, "ImgPP")),
      _imgAmz(Child(row, "ImgAmz")) {
    if (!_txtCurrency || !_condiProg || !_txtProg || !_txtCondiTip || !_txtTime || !_txtCondiSuc.GetText())
        throw std::runtime_error("wallet row lacks a text or its progress fill");
}

int32_t ItemWallet::RequiredAds(const RdmItem& item) {
    for (const RdmItemCondition& c : item.conditions)
        if (c.name == GameConst::Condi_Ad) return c.value;
    return std::numeric_limits<int32_t>::max();
}

void ItemWallet::SetData(int index, const RdmItem& item, float curcash, int64_t curTimeStamp) {
    _countdown = std::make_unique<Lifetime>();
    _index = index;
    _item = item;
    _curCash = curcash;
    _curTimeStamp = curTimeStamp;
    _row.SetActive(true);
    _imgAmz.SetActive(item.currency != GameConst::Currency_PP);
    _imgPP.SetActive(item.currency == GameConst::Currency_PP);
    RedeemAfterInfo info;
    if (!_walletDb.TryGetRedeemInfo(item.currency, item.name, info)) {
        EnterNormal();
    } else if (info.TimeStamp_Des != 0) {
        EnterProcessing(info);
    } else if (info.TimeStamp_Condi != 0) {
        EnterCondition(info);
    } else {
        EnterNormal();
    }
}

void ItemWallet::EnterNormal() {
    _state = EWalletRowState::Normal;
    _txtCondiSuc.SetActive(false);
    _containerCondi.SetActive(false);
    _normal.SetActive(true);
    _txtCurrency->SetString(CsEx::FormatCash(_item.value, true) + " USD");
    _btnRedeem->RemoveHandler();
    _btnRedeem->AddHandler([this] { OnRedeem(); });
}

void ItemWallet::OnRedeem() {
    if (_curCash >= _item.value) {
        _bus.Publish(EventRdmWallet{false, {}});
        _bus.Publish(EventRdmCashOut{true, _item});
    } else {
        _bus.Publish(EventTip("Not enough money"));
    }
}

void ItemWallet::EnterCondition(const RedeemAfterInfo& info) {
    int32_t required = RequiredAds(_item);
    if (info.AdNumber >= required) {
        _walletDb.RedeemCondiSuc(_item.currency, _item.name, _curTimeStamp);
        RedeemAfterInfo processing;
        _walletDb.TryGetRedeemInfo(_item.currency, _item.name, processing);
        EnterProcessing(processing);
        return;
    }
    if (info.TimeStamp_Condi < _curTimeStamp) {
        _walletDb.RedeemCondiFail(_item.currency, _item.name);
        EnterNormal();
        return;
    }
    _state = EWalletRowState::Condition;
    _txtCondiSuc.SetActive(false);
    _normal.SetActive(false);
    _containerCondi.SetActive(true);
    _condiProg->SetFillAmount(static_cast<float>(static_cast<double>(info.AdNumber) / required));
    _txtProg->SetString(std::to_string(info.AdNumber) + "/" + std::to_string(required));
    _txtCondiTip->SetString(Fill(_condiTip, std::to_string(required)));
    CountDown(info.TimeStamp_Condi - _curTimeStamp).Detach();
}

Task<void> ItemWallet::CountDown(int64_t remaining) {
    co_await BindLifetime(*_countdown);
    // The condition window is three days at most.
    remaining = std::min(remaining, GameConst::RedeeCondiDuration);
    while (remaining > 0) {
        --remaining;
        _txtTime->SetString(TimeHelper::FormatSecToH(remaining));
        co_await Delay(1000);
        // A closed screen stops the countdown where it is.
        if (!_row.ActiveInHierarchy()) co_return;
    }
    _walletDb.RedeemCondiFail(_item.currency, _item.name);
    EnterNormal();
}

void ItemWallet::EnterProcessing(const RedeemAfterInfo& info) {
    if (info.TimeStamp_Des < _curTimeStamp) {
        _state = EWalletRowState::Hidden;
        _row.SetActive(false);
        return;
    }
    _state = EWalletRowState::Processing;
    _txtCondiSuc.GetText()->SetString(Fill(_cashSucTip, _item.currency));
    _txtCondiSuc.SetActive(true);
    _normal.SetActive(false);
    _containerCondi.SetActive(false);
}

}  // namespace pm
