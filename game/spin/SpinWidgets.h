#pragma once
// The spin screen's parts: a slot view, a fragment progress bar, the lamp ring and the circular slot layout.
#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "engine/tween/Tween.h"
#include "game/spin/SpinConfigEx.h"

#include <string>

namespace pm {

class Tweener;

// One wheel slot: its icon and, when the template has one, its amount.
class ItemSpin {
public:
    // Finds "Icon" and the optional "Amount" under the node.
    explicit ItemSpin(Node& node);
    // Shows the slot's amount; `icon`, when it holds a frame, replaces the slot's own sprite.
    void SetData(const SpinConfigEx::SpinItemConfig& config, const SpriteFrame& icon);

    const SpinConfigEx::SpinItemConfig& Config() const { return _config; }
    Node& Root() const { return _node; }
    const Text* AmountText() const { return _amount; }

private:
    Node& _node;
    Sprite& _icon;
    SpriteFrame _ownIcon;
    Text* _amount;
    SpinConfigEx::SpinItemConfig _config;
};

// One fragment currency's bar: fill, "owned/maximum" and, on the two big prizes, the prize in the sprite font.
class ItemFragProg {
public:
    // Finds "Fill", "TxtProg" and the optional "TxtAmount" under the node.
    ItemFragProg(Node& node, Tweener& tweener);
    ~ItemFragProg() { _tween.Kill(); }
    ItemFragProg(const ItemFragProg&) = delete;
    ItemFragProg& operator=(const ItemFragProg&) = delete;

    // The fill tweens over 0.1 s when animated; a maximum of zero or below shows an empty bar.
    void SetData(float num, float maxNumber, bool isAnim);
    // "$" followed by the amount, drawn with the sprite font "char_spin".
    void SetAmount(const std::string& amount);

    Node& Root() const { return _node; }
    float Fill() const { return _fill.FillAmount(); }
    const Text& Progress() const { return _txtProg; }
    const Text* Amount() const { return _txtAmount; }

private:
    Node& _node;
    Node& _fillNode;
    FilledImage& _fill;
    Text& _txtProg;
    Text* _txtAmount;
    Tweener& _tweener;
    Tween _tween;
};

enum class ELightState : int { ENormal = 0, ERotaing = 1, EReward = 2 };

// The lamp ring around the wheel: its two lamp sets ("A", "B") take turns, slowly at rest, fast while the wheel
// turns, and flash together when a prize is won.
class SpinLight {
public:
    SpinLight(Node& node, Tweener& tweener);
    ~SpinLight() { _blink.Kill(); }
    SpinLight(const SpinLight&) = delete;
    SpinLight& operator=(const SpinLight&) = delete;

    // Hides the ring, then shows it in the new state.
    void SetState(ELightState state);
    ELightState State() const { return _state; }

private:
    Node& _node;
    Node& _a;
    Node& _b;
    Tweener& _tweener;
    Tween _blink;
    float _phase = 0;
    ELightState _state = ELightState::ENormal;
};

// Places a node's children on a circle, the first at StartAngle and the rest clockwise, each turned so that its
// bottom faces the centre.
struct CycleLayout {
    float Radius = 300;
    int StartAngle = 90;
    bool IsAutoRotateSelfToCenter = true;

    void SetCycleLayout(Node& container) const;
};

}  // namespace pm
