#pragma once
// The cash-out rules: a fixed text with a close button.
#include "engine/core/EventBus.h"
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"

#include <memory>

namespace pm {

class UIRdmRule final : public BaseUI {
public:
    static constexpr const char* kUIName = "UIRdmRule";

    UIRdmRule(Node& root, ServiceRegistry& registry);
    ~UIRdmRule() override;
    void OnBtnClose();

protected:
    void InternalInit() override;

private:
    EventBus& _bus;
    std::unique_ptr<SimpleButton> _btnClose;
};

}  // namespace pm
