/*
 * Wires the rules panel's close button to a click sound, where audio is registered, and to a bus
 * event carrying false.
 */
#include "game/wallet/UIRdmRule.h"

#include "game/shell/Events.h"
#include "game/ui/IAudio.h"

namespace pm {

UIRdmRule::UIRdmRule(Node& root, ServiceRegistry& registry) : BaseUI(root, registry), _bus(registry.Get<EventBus>()) {}

UIRdmRule::~UIRdmRule() {
    // The handler captures this; the button is null if InternalInit never ran.
    if (_btnClose) _btnClose->RemoveHandler();
}

void UIRdmRule::InternalInit() {
    _btnClose = std::make_unique<SimpleButton>(Part("Card/BtnClose"));
    _btnClose->AddHandler([this] { OnBtnClose(); });
}

void UIRdmRule::OnBtnClose() {
    if (auto* audio = _registry.TryGet<IAudio>()) audio->PlayUIClick();
    _bus.Publish(EventRdmRule{false});
}

}  // namespace pm
