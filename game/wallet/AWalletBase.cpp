#include "game/wallet/AWalletBase.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/Log.h"
#include "engine/platform/UiInput.h"
#include "engine/tween/Tweener.h"
#include "game/board/AdapScreenHelper.h"
#include "game/persist/TimeHelper.h"
#include "game/rewardclient/RdmApi.h"
#include "game/shell/CompEx.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/ui/SimpleChildrenCon.h"

namespace pm {

using RdmNS::RdmApi;

AWalletBase::AWalletBase(Node& root, ServiceRegistry& registry) : BaseUI(root, registry), _bus(registry.Get<EventBus>()) {}

AWalletBase::~AWalletBase() { _lifetime.End(); }

void AWalletBase::InternalInit() {
    Container = &Part("Container");
    Container->SetSize({Container->Size().x, Container->Size().y + AdapScreenHelper::TopMove().y});
    _db = &_registry.Get<IWalletDb>();
    _list = &Part("Container/List");
    _txtCurAmount = Part("Container/Balance/TxtCurAmount").GetText();
    BtnClose = std::make_unique<SimpleButton>(Part("Container/BtnClose"));
    BtnRule = std::make_unique<SimpleButton>(Part("Container/BtnRule"));
    _Marquee = std::make_unique<Marquee>(Part("Container/Marquee"), Part("Container/Marquee/Content/TxtMarquee"),
                                         _tweener, _registry.Get<Random>());
    BtnClose->AddHandler([this] { OnBtnClose(); });
    BtnRule->AddHandler([this] { _bus.Publish(EventRdmRule{true}); });
}

Task<void> AWalletBase::FillRows(std::string currency) {
    co_await BindLifetime(_lifetime);
    if (currency != WalletCurrency()) CompEx::ScrollToTop(*_list, 1).Detach();
    WalletCurrency(currency);
    ServerTimeData time;
    try {
        time = co_await TimeHelper::LodingServerTime();
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        Log::Error("wallet: server time unavailable: {}", e.what());
    }
    if (!time.IsLoadSuc) {
        _bus.Publish(EventTip("Server time is loading"));
        co_return;
    }
    std::vector<RdmItem> items = RdmApi::GetAllItems(currency).value_or(std::vector<RdmItem>{});
    float balance = RdmApi::GetCash(currency);
    Node* content = UiInput::ScrollContent(*_list);
    if (!content) throw std::runtime_error("the wallet's row list has no Content");
    AssetLoader& assets = _registry.Get<AssetLoader>();
    SimpleChildrenCon::MakeItems([&assets] { return assets.Instantiate(ItemWallet::kTemplate); }, *content,
                                 static_cast<int>(items.size()));
    while (_rows.size() < content->ChildCount())
        _rows.push_back(std::make_unique<ItemWallet>(*content->Child(_rows.size()), *_db, _bus));
    // Rows stack down from the top of the list, a gap apart; the content is as tall as they are.
    constexpr float kGap = 24;
    float y = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        Node& row = _rows[i]->Root();
        row.SetPosition({row.Position().x, -y, row.Position().z});
        y += row.Size().y + kGap;
    }
    content->SetSize({content->Size().x, std::max(y, _list->Size().y)});
    for (size_t i = 0; i < items.size(); ++i)
        _rows[i]->SetData(static_cast<int>(i), items[i], balance, time.UnixSecTimeStamp);
}

void AWalletBase::OnBtnClose() {
    _bus.Publish(EventGamePause{false});
    _bus.Publish(EventRdmWallet{false, {}});
}

}  // namespace pm
