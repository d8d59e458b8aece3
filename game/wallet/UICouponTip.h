#pragma once
// Shown when a cash-out has no coupon to spend: leads to the spin wheel, where coupons are won.
#include "engine/core/EventBus.h"
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"

#include <memory>

namespace pm {

class UICouponTip final : public BaseUI {
public:
    static constexpr const char* kUIName = "UICouponTip";

    UICouponTip(Node& root, ServiceRegistry& registry);
    ~UICouponTip() override;
    void OnBtnGotoSpin();
    void OnBtnClose();

protected:
    void InternalInit() override;

private:
    EventBus& _bus;
    std::unique_ptr<SimpleButton> _BtnGotoSpin;
    std::unique_ptr<SimpleButton> _BtnClose;
    Text* _text = nullptr;
};

}  // namespace pm
