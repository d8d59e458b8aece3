/*
 * Forwards static calls to the one client object and turns its absence into a plain answer such as
 * zero, an empty list or a failed result. Calls fall into two groups. Balances, counters and the
 * time request need only the client object, while pop decisions, configuration queries and
 * cash-out requests go through Open and also need the RDM_OPEN status. The instance is looked up
 * anew on each call and no pointer is kept here.
 */
#include "game/rewardclient/RdmApi.h"

#include "game/rewardclient/RdmBase.h"

namespace pm::RdmNS {
namespace {

// Null stands for both a missing client and one that is not open, so callers need a single check.
RdmSdk* Open() {
    RdmSdk* sdk = RdmSdk::Instance();
    return sdk && sdk->rdmStatus() == RdmStatus::RDM_OPEN ? sdk : nullptr;
}

// The result points into the client's configuration; use it at once and do not store it.
const CurrencyConfig* OpenCurrency(const std::string& currency) {
    RdmSdk* sdk = Open();
    return sdk && sdk->Config() ? sdk->Config()->Find(currency) : nullptr;
}

}  // namespace

void RdmApi::Init(const InitInfo& initInfo, OpenRdmSuccess success, OpenRdmFail fail) {
    if (RdmSdk* sdk = RdmSdk::Instance()) {
        sdk->Init(initInfo, std::move(success), std::move(fail));
        return;
    }
    // Without a client nobody else could report back, so the failure callback is run here, if one
    // was given.
    RdmBase::LogError("init without the client object");
    if (fail) fail("rdmsdk object does not exist");
}

RdmStatus RdmApi::GetRdmStatus() {
    RdmSdk* sdk = RdmSdk::Instance();
    return sdk ? sdk->rdmStatus() : RdmStatus::NOT_INIT;
}

CanShowResult RdmApi::ShowCollectWithEvent(const std::string& currency, const std::string& name) {
    RdmSdk* sdk = Open();
    // This message also covers a client that exists but is not open.
    if (!sdk) return CanShowResult::Fail("rdmsdk is not init");
    if (!sdk->PopManager()) return CanShowResult::Fail("rdmPopManager is null");
    return sdk->PopManager()->ShowCollectWithEvent(currency, name);
}

void RdmApi::CollectCash(const CanShowResult& result) {
    // Uses Instance rather than Open, so a reward already granted is still credited when the layer
    // is not open.
    if (RdmSdk* sdk = RdmSdk::Instance()) sdk->Achievements().CollectCash(result);
}

float RdmApi::GetCash(const std::string& currency) {
    RdmSdk* sdk = RdmSdk::Instance();
    return sdk ? sdk->Achievements().GetCash(currency) : 0.f;
}

int RdmApi::GetDayActive() {
    RdmSdk* sdk = RdmSdk::Instance();
    return sdk ? sdk->Achievements().GetDayActive() : 0;
}

int RdmApi::GetLevel() {
    RdmSdk* sdk = RdmSdk::Instance();
    return sdk ? sdk->Achievements().GetLevel() : 0;
}

int RdmApi::GetShowAdNumber() {
    RdmSdk* sdk = RdmSdk::Instance();
    return sdk ? sdk->Achievements().GetShowAdNumber() : 0;
}

void RdmApi::SetLevel(int level) {
    if (RdmSdk* sdk = RdmSdk::Instance()) sdk->Achievements().SetLevel(level);
}

void RdmApi::IncShowAdNumber() {
    if (RdmSdk* sdk = RdmSdk::Instance()) sdk->Achievements().IncShowAdNumber();
}

std::vector<std::string> RdmApi::GetAllCurrency() {
    std::vector<std::string> names;
    RdmSdk* sdk = Open();
    if (!sdk || !sdk->Config()) return names;
    // The names are copied, so the list stays valid whatever happens to the configuration later.
    for (const auto& [name, config] : sdk->Config()->currencyMap) names.push_back(name);
    return names;
}

std::optional<std::vector<RdmItem>> RdmApi::GetAllItems(const std::string& currency) {
    const CurrencyConfig* config = OpenCurrency(currency);
    // nullopt means that the layer is closed or no configuration was found, which differs from an
    // empty list for a currency without items.
    if (!config) return std::nullopt;
    return config->items;
}

std::optional<RdmItem> RdmApi::GetRdmItemByIndex(const std::string& currency, int index) {
    const CurrencyConfig* config = OpenCurrency(currency);
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (!config || index < 0 || static_cast<size_t>(index) >= config->items.size()) return std::nullopt;
    return config->items[static_cast<size_t>(index)];
}

void RdmApi::SendReviewByItem(const std::string& email, const std::string& account, const RdmItem& item,
                              ReviewSuccessDelegate success, ReviewFailDelegate fail) {
    if (RdmSdk* sdk = Open()) sdk->SendReview(email, account, item, std::move(success), std::move(fail));
}

void RdmApi::SendReviewWithAllAmount(const std::string& email, const std::string& account, const std::string& currency,
                                     ReviewSuccessDelegate success, ReviewFailDelegate fail) {
    // The amount is the balance at the moment of this call; cash collected afterwards is not part
    // of the request.
    RdmItem item{currency, "AllAmount", GetCash(currency), {}};
    SendReviewByItem(email, account, item, std::move(success), std::move(fail));
}

void RdmApi::GetTimestampFromNetwork(const Lifetime& owner, GetTimestampSuccess success, GetTimestampFail fail) {
    RdmSdk* sdk = RdmSdk::Instance();
    if (!sdk) {
        // This path calls fail directly, before the function returns.
        if (fail) fail(-1, "rdmsdk object does not exist");
        return;
    }
    // The owner's token goes with the request, so callbacks that capture the owner do not run
    // after it has ended.
    sdk->Callbacks().GetTimestamp(sdk->TIME_UTL, owner.Token(), std::move(success), std::move(fail));
}

}  // namespace pm::RdmNS
