#pragma once
// The lottery: four boxes show their prizes, flip face down, gather and shuffle; a tap opens one.
#include "engine/core/EventBus.h"
#include "engine/tween/Sequence.h"
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"
#include "game/wallet/ItemBox.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pm {

class UIRdmLottery final : public BaseUI {
public:
    static constexpr const char* kUIName = "UIRdmLottery";
    static constexpr double kMove = 0.4;

    UIRdmLottery(Node& root, ServiceRegistry& registry);
    ~UIRdmLottery() override;

    void OnBoxClick(ItemBox& box);
    void OnBtnReturn();
    const std::vector<std::unique_ptr<ItemBox>>& Boxes() const { return _itemBoxes; }
    // Whether the boxes take taps: once the deal has ended, until one has been opened.
    bool Dealt() const { return _dealt; }
    bool Opened() const { return _opened; }

protected:
    void InternalInit() override;
    void InternalAnimShow(const std::any& obj) override;
    void InternalAnimHide() override;

private:
    void OnMoneyChange(const std::any& payload);
    void RefreshBalance(const std::string& currency);
    Vec3 IconWorldPos(const std::string& currency) const;

    EventBus& _bus;
    std::map<std::string, std::vector<std::string>> _dic;
    std::vector<std::unique_ptr<ItemBox>> _itemBoxes;
    std::vector<Vec3> _initPos;
    Node* _container = nullptr;
    Node* ppIconPos = nullptr;
    Node* amaIconPos = nullptr;
    std::unique_ptr<SimpleButton> _btnReturn;
    Sequence _deal;
    bool _listening = false;
    bool _dealt = false;
    bool _opened = false;
};

}  // namespace pm
