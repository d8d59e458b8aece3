#pragma once
// The reset confirmation: start the level again from scratch, or go back to the pause panel.
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"

#include <memory>

namespace pm {

class EventBus;

class UIReset final : public BaseUI {
public:
    static constexpr const char* kUIName = "UIReset";

    UIReset(Node& root, ServiceRegistry& registry);
    ~UIReset() override;

    void OnResetClick();
    void OnCloseClick();

protected:
    void InternalInit() override;

private:
    EventBus& _bus;
    std::unique_ptr<SimpleButton> _resetBtn;
    std::unique_ptr<SimpleButton> _closeBtn;
};

}  // namespace pm
