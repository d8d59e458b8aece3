/*
 * Declares the phone-prize screen, which owns its four groups and the return button and listens
 * for money changes while shown. The constructor only stores the bus; InternalInit fills
 * everything else. The accessors for groups, button and text dereference those members, so they
 * may be called only after it.
 */
#pragma once
// The phone-prize event's screen: the prize bar, the sign-in, the level tasks and the lucky draw, with the
// PayPal balance and the piece count above them.
#include "engine/core/EventBus.h"
#include "game/prize/IphoneGroups.h"
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"

#include <memory>
#include <optional>

namespace pm {

class IRewardAnimationCon;

class RdmIphoneMainUI final : public BaseUI {
public:
    static constexpr const char* kUIName = "RdmIphoneMainUI";

    RdmIphoneMainUI(Node& root, ServiceRegistry& registry);
    ~RdmIphoneMainUI() override;

    void OnReturnClick();

    IphoneGroup_Prize& Prize() const { return *_prize; }
    IphoneGroup_Signin& Signin() const { return *_signin; }
    IphoneGroup_Puzzle& Puzzle() const { return *_puzzle; }
    IphoneGroup_Lucky& Lucky() const { return *_lucky; }
    Node& ReturnButton() const { return _returnBtn->Root(); }
    const Text& PiecesText() const { return *_piecesText; }

protected:
    void InternalInit() override;
    void InternalAnimShow(const std::any& obj) override;
    void InternalAnimHide() override;

private:
    void OnMoneyChange(const std::any& payload);
    void ShowCounters();
    Vec3 WorldOf(const Node& node) const;

    EventBus& _bus;
    // Optional because it is filled in InternalInit, not in the constructor. It stands before the
    // groups so that it is destroyed after them, as members are destroyed in reverse order.
    std::optional<IphoneServices> _services;
    IRewardAnimationCon* _rewardAnimation = nullptr;
    std::unique_ptr<IphoneGroup_Prize> _prize;
    std::unique_ptr<IphoneGroup_Signin> _signin;
    std::unique_ptr<IphoneGroup_Puzzle> _puzzle;
    std::unique_ptr<IphoneGroup_Lucky> _lucky;
    std::unique_ptr<SimpleButton> _returnBtn;
    // These four point into the screen's node tree and own nothing.
    Node* _ppIcon = nullptr;
    Node* _pieceIcon = nullptr;
    Text* _ppText = nullptr;
    Text* _piecesText = nullptr;
};

}  // namespace pm
