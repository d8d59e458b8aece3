/*
 * Keeps the cash-out orders and the e-mail address of each currency in memory and writes the whole
 * document back after a change. An order starts in Redeem with a deadline, then either moves to
 * its second stage through RedeemCondiSuc or is removed by RedeemCondiFail. A TimeStamp_Des of
 * zero marks the first stage, the only one in which IncAdNumber counts. Lookups go through Record,
 * which throws on an unknown currency.
 */
#include "game/wallet/WalletDbController.h"

#include "game/persist/OpenOrCreate.h"
#include "game/rewardclient/RdmApi.h"
#include "game/shell/GameConst.h"

#include <algorithm>
#include <stdexcept>

namespace pm {

using RdmNS::RdmApi;

WalletDbController::WalletDbController(IWriteable& writeable) {
    PPRedeemData paypal;
    PPRedeemData amazon;
    // Gives Amazon a document id of its own, so that the two records do not share one in the
    // collection.
    amazon.Id = 2;
    _redeemHistroys.emplace_back(GameConst::Currency_PP, paypal);
    _redeemHistroys.emplace_back(GameConst::Currency_Amazon, amazon);
    // The default record goes in and the opened one replaces it, so the id has to be set before
    // this loop.
    for (auto& [currency, data] : _redeemHistroys) data = OpenOrCreate(writeable, "PPRedeemData", _ppDataCollection, data);
}

PPRedeemData& WalletDbController::Record(const std::string& currency) {
    // Casting const away is legal because this overload can only be called on a non-const
    // controller.
    return const_cast<PPRedeemData&>(std::as_const(*this).Record(currency));
}

const PPRedeemData& WalletDbController::Record(const std::string& currency) const {
    for (const auto& [key, data] : _redeemHistroys)
        if (key == currency) return data;
    throw std::invalid_argument("the wallet knows no currency \"" + currency + "\"");
}

// The pointer leads into the vector, so it must not be used after an order is added or erased.
// Null means there is no such order.
RedeemAfterInfo* WalletDbController::Find(PPRedeemData& data, const std::string& redeemName) {
    auto it = std::find_if(data.RedeemItems.begin(), data.RedeemItems.end(),
                           [&](const RedeemAfterInfo& r) { return r.ItemName == redeemName; });
    return it == data.RedeemItems.end() ? nullptr : &*it;
}

const std::optional<std::string>& WalletDbController::PPEmail() const { return Record(GameConst::Currency_PP).RedeemEmail; }

const std::optional<std::string>& WalletDbController::AmaEmail() const {
    return Record(GameConst::Currency_Amazon).RedeemEmail;
}

// True once some item is affordable and has no order yet. With 5 in cash, an ordered item at 3 and
// a free one at 10, the answer is false.
bool WalletDbController::UpdateCanCashout() const {
    for (const auto& [currency, data] : _redeemHistroys) {
        float cash = RdmApi::GetCash(currency);
        // A closed reward layer lists no items, so nothing can be cashed out.
        auto items = RdmApi::GetAllItems(currency);
        if (!items) continue;
        for (const RdmItem& item : *items)
            if (cash >= item.value && !IsRedeem(currency, item.name)) return true;
    }
    return false;
}

bool WalletDbController::IsRedeem(const std::string& currency, const std::string& redeemName) const {
    const auto& items = Record(currency).RedeemItems;
    return std::any_of(items.begin(), items.end(), [&](const RedeemAfterInfo& r) { return r.ItemName == redeemName; });
}

void WalletDbController::UpdateEmail(const std::string& currency, const std::string& email) {
    PPRedeemData& data = Record(currency);
    data.RedeemEmail = email;
    Save(data);
}

void WalletDbController::Redeem(const std::string& currency, const std::string& redeemName, int64_t unixSecTimeStamp) {
    PPRedeemData& data = Record(currency);
    // What is stored is the end of the waiting time, not the moment of the order.
    int64_t deadline = unixSecTimeStamp + GameConst::RedeeCondiDuration;
    if (RedeemAfterInfo* existing = Find(data, redeemName)) {
        // Ordering the same item again only renews this deadline; its ad count and second-stage
        // time stay as they are.
        existing->TimeStamp_Condi = deadline;
    } else {
        data.RedeemItems.push_back(RedeemAfterInfo{redeemName, deadline, 0, 0});
    }
    Save(data);
}

void WalletDbController::RedeemCondiSuc(const std::string& currency, const std::string& redeemName,
                                        int64_t unixSecTimeStamp) {
    PPRedeemData& data = Record(currency);
    RedeemAfterInfo* info = Find(data, redeemName);
    // With no order to advance there is nothing to write, so the call ends without a save.
    if (!info) return;
    // A non-zero value here also ends the ad counting for this order.
    info->TimeStamp_Des = unixSecTimeStamp + GameConst::RedeemDesDuration;
    Save(data);
}

void WalletDbController::RedeemCondiFail(const std::string& currency, const std::string& redeemName) {
    PPRedeemData& data = Record(currency);
    RedeemAfterInfo* info = Find(data, redeemName);
    if (!info) return;
    // Turns the pointer back into an index, as erase needs an iterator. Once the order is gone,
    // IsRedeem is false and the item can count towards a cash-out again.
    data.RedeemItems.erase(data.RedeemItems.begin() + (info - data.RedeemItems.data()));
    Save(data);
}

// One ad counts for each first-stage order in both currencies. Both documents are saved, even if
// no order in them changed.
void WalletDbController::IncAdNumber() {
    for (auto& [currency, data] : _redeemHistroys) {
        for (RedeemAfterInfo& info : data.RedeemItems)
            if (info.TimeStamp_Des == 0) ++info.AdNumber;
        Save(data);
    }
}

bool WalletDbController::TryGetRedeemInfo(const std::string& currency, const std::string& redeemName,
                                          RedeemAfterInfo& info) const {
    const auto& items = Record(currency).RedeemItems;
    auto it = std::find_if(items.begin(), items.end(), [&](const RedeemAfterInfo& r) { return r.ItemName == redeemName; });
    // The caller's info is left untouched when there is no order.
    if (it == items.end()) return false;
    info = *it;
    return true;
}

}  // namespace pm
