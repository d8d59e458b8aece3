/*
 * Declares a panel that owns its sign-in items and its close button through unique_ptr, so both
 * die with it.
 */
#pragma once
// The seven-day sign-in panel: today's reward for free, missed days after a video.
#include "engine/core/EventBus.h"
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"
#include "game/wallet/ItemSign.h"

#include <array>
#include <memory>
#include <vector>

namespace pm {

class UIRdmDaily final : public BaseUI {
public:
    static constexpr const char* kUIName = "UIRdmDaily";

    UIRdmDaily(Node& root, ServiceRegistry& registry);
    ~UIRdmDaily() override;

    void OnSign(int day);
    void OnBtnClose();
    // Hands out the panel's own vector by reference, so a caller must not hold it past the panel's
    // life.
    const std::vector<std::unique_ptr<ItemSign>>& Items() const { return _items; }

protected:
    void InternalInit() override;
    void InternalAnimShow(const std::any& obj) override;

private:
    Task<void> Fill();

    // Borrowed, not owned: the bus has to outlive the panel.
    EventBus& _bus;
    std::array<SpriteFrame, 7> SprIcon;
    std::vector<std::unique_ptr<ItemSign>> _items;
    std::unique_ptr<SimpleButton> _btnClose;
    Lifetime _lifetime;
};

}  // namespace pm
