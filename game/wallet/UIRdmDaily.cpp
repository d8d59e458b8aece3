/*
 * Fills seven day cells from the sign-in state each time the panel is shown, and passes a signed
 * day on to the reward side and the global state. Init builds the cells once; a show starts Fill,
 * which waits for server time before it sets them up. Signing and closing both end the pause that
 * the show began and ask for the hide over the bus.
 */
#include "game/wallet/UIRdmDaily.h"

#include "engine/core/Log.h"
#include "game/ads/IGameAD.h"
#include "game/persist/IGlobal.h"
#include "game/persist/TimeHelper.h"
#include "game/reward/IFxController.h"
#include "game/shell/Events.h"
#include "game/ui/IAudio.h"

namespace pm {

UIRdmDaily::UIRdmDaily(Node& root, ServiceRegistry& registry)
    : BaseUI(root, registry), _bus(registry.Get<EventBus>()) {}

UIRdmDaily::~UIRdmDaily() { _lifetime.End(); }

void UIRdmDaily::InternalInit() {
    Node& days = Part("Card/Days");
    IGameAD* ad = _registry.TryGet<IGameAD>();
    for (size_t i = 0; i < SprIcon.size(); ++i) {
        Node* item = days.Child(i);
        if (!item) throw std::runtime_error("the daily panel has fewer than seven days");
        Node* icon = item->Find("Icon");
        // Read once at init, so that Fill can hand each cell its own picture on every show.
        if (icon && icon->GetSprite()) SprIcon[i] = icon->GetSprite()->Frame();
        _items.push_back(std::make_unique<ItemSign>(*item, _bus, ad));
    }
    _btnClose = std::make_unique<SimpleButton>(Part("Card/BtnClose"));
    _btnClose->AddHandler([this] { OnBtnClose(); });
}

void UIRdmDaily::InternalAnimShow(const std::any&) {
    _bus.Publish(EventGamePause{true});
    Fill().Detach();
}

Task<void> UIRdmDaily::Fill() {
    co_await BindLifetime(_lifetime);
    ServerTimeData time;
    try {
        time = co_await TimeHelper::LodingServerTime();
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        Log::Error("UIRdmDaily: server time unavailable: {}", e.what());
    }
    IGlobal& global = _registry.Get<IGlobal>();
    // Days count from 1 and the arrays from 0: day 3 uses cell 2 and icon 2. A failed wait still
    // gets here, with time as it was constructed.
    for (int day = 1; day <= 7; ++day) {
        _items[static_cast<size_t>(day - 1)]->SetUp(SprIcon[static_cast<size_t>(day - 1)], day,
                                                     global.GetSignStatus(time, day), [this](int d) { OnSign(d); });
    }
}

void UIRdmDaily::OnSign(int day) {
    _bus.Publish(EventGamePause{false});
    if (auto* audio = _registry.TryGet<IAudio>()) audio->PlayUIClick();
    if (auto* fx = _registry.TryGet<IFxController>()) fx->ShowSign(day);
    _registry.Get<IGlobal>().SureSignIn(day);
    _bus.Publish(EventRdmDaily{false});
}

void UIRdmDaily::OnBtnClose() {
    _bus.Publish(EventGamePause{false});
    _bus.Publish(EventRdmDaily{false});
}

}  // namespace pm
