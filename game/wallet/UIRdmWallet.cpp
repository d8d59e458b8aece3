/*
 * Drives the two-tab wallet, where a tab press and opening the screen both end in Select. Select
 * pauses the game, starts filling the rows, and brings the balance, the marquee and the tab
 * highlight into line with one currency. Hiding the screen stops the marquee.
 */
#include "game/wallet/UIRdmWallet.h"

#include "game/rewardclient/RdmApi.h"
#include "game/shell/CsEx.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"
#include "game/ui/IAudio.h"

#include <set>

namespace pm {

using RdmNS::RdmApi;

void UIRdmWallet::InternalInit() {
    AWalletBase::InternalInit();
    // May be null, so each handler checks it before playing the click.
    _audio = _registry.TryGet<IAudio>();
    BtnPaypal = std::make_unique<SimpleButton>(Part("Container/Tabs/BtnPaypal"));
    BtnAma = std::make_unique<SimpleButton>(Part("Container/Tabs/BtnAma"));
    _imgPP = &Part("Container/Balance/ImgPP");
    _imgAmz = &Part("Container/Balance/ImgAmz");
    BtnPaypal->AddHandler([this] {
        if (_audio) _audio->PlayUIClick();
        Select(GameConst::Currency_PP);
    });
    BtnAma->AddHandler([this] {
        if (_audio) _audio->PlayUIClick();
        Select(GameConst::Currency_Amazon);
    });
}

void UIRdmWallet::InternalAnimShow(const std::any& obj) {
    // The pointer form of any_cast gives null for another type. The order of choice is the
    // currency passed in, then the remembered one, then PayPal.
    const auto* currency = std::any_cast<std::string>(&obj);
    Select(currency && !currency->empty() ? *currency
                                          : _walletCurrency.empty() ? GameConst::Currency_PP : _walletCurrency);
}

void UIRdmWallet::Select(const std::string& currency) {
    _bus.Publish(EventGamePause{true});
    // Detached, so nothing below may count on the rows being complete.
    FillRows(currency).Detach();
    _txtCurAmount->SetString(CsEx::FormatCash(RdmApi::GetCash(currency), true));

    std::vector<float> amounts;
    std::set<float> seen;
    // Keeps the first of each equal value and the list's order: 5, 10, 5 becomes 5, 10. A closed
    // reward layer yields an empty list.
    for (const RdmItem& item : RdmApi::GetAllItems(currency).value_or(std::vector<RdmItem>{}))
        if (seen.insert(item.value).second) amounts.push_back(item.value);
    _Marquee->Init(std::move(amounts), {currency});

    bool paypal = currency == GameConst::Currency_PP;
    Node& selected = paypal ? BtnPaypal->Root() : BtnAma->Root();
    Node& other = paypal ? BtnAma->Root() : BtnPaypal->Root();
    selected.SetScale({1.1f, 1.1f, 1});
    other.SetScale({1, 1, 1});
    _imgPP->SetActive(paypal);
    _imgAmz->SetActive(!paypal);
    if (Node* mask = other.Find("mask")) mask->SetActive(true);
    if (Node* mask = selected.Find("mask")) mask->SetActive(false);
}

void UIRdmWallet::InternalAnimHide() { _Marquee->Stop(); }

}  // namespace pm
