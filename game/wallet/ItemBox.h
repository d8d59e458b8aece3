#pragma once
// One lottery box: a prize drawn when the panel opens, shown, flipped face down, shuffled, then tapped open.
#include "engine/tween/Tween.h"
#include "game/rewardclient/RdmRecords.h"
#include "game/ui/SimpleButton.h"

#include <functional>
#include <memory>
#include <string>

namespace pm {

class Tweener;

enum class EBoxState : int { EResetToInit = 0, EPreview = 1, EToDefault = 2, EHasClick = 3 };

class ItemBox {
public:
    static constexpr double kFlipHalf = 0.4;

    ItemBox(Node& node, Tweener& tweener);
    ItemBox(const ItemBox&) = delete;
    ItemBox& operator=(const ItemBox&) = delete;

    void Init(const SpriteFrame& icon, std::string currency, std::string eventName);
    // Draws the prize (EResetToInit), shows it (EPreview), or opens the box (EHasClick). EToDefault
    // returns the flip, which the caller places in its sequence.
    Tween Apply(EBoxState state);
    void OnClick(std::function<void(ItemBox&)> onClick);

    const std::string& Currency() const { return _currency; }
    const std::string& EventName() const { return _eventName; }
    const CanShowResult& Result() const { return _canShowResult; }
    EBoxState State() const { return _state; }
    Node& Root() const { return _node; }
    SimpleButton& Button() const { return *_button; }

private:
    Node& _node;
    Tweener& _tweener;
    Node& Sel;
    Node& UnSel;
    std::unique_ptr<SimpleButton> _button;
    std::string _currency;
    std::string _eventName;
    CanShowResult _canShowResult;
    EBoxState _state = EBoxState::EResetToInit;
};

}  // namespace pm
