#include "game/ui/UIReset.h"

#include "game/shell/Events.h"

namespace pm {

UIReset::UIReset(Node& root, ServiceRegistry& registry) : BaseUI(root, registry), _bus(registry.Get<EventBus>()) {}

UIReset::~UIReset() {
    if (_resetBtn) _resetBtn->RemoveHandler();
    if (_closeBtn) _closeBtn->RemoveHandler();
}

void UIReset::InternalInit() {
    _resetBtn = std::make_unique<SimpleButton>(Part("Card/Reset"));
    _closeBtn = std::make_unique<SimpleButton>(Part("Card/Close"));
    _resetBtn->AddHandler([this] { OnResetClick(); });
    _closeBtn->AddHandler([this] { OnCloseClick(); });
}

void UIReset::OnCloseClick() { _bus.Publish(U2UChangeUI{false, "UIReset"}); }

void UIReset::OnResetClick() {
    _bus.Publish(U2UChangeUI{false, "UIPause"});
    _bus.Publish(U2UChangeUI{false, "UIReset"});
    _bus.Publish(EventNames::U2GReset);
    _bus.Publish(EventNames::GameStart);
}

}  // namespace pm
