#pragma once
// The view of one tile: block sprite, number, PayPal corner badge, path-end light, and the tile's animations.
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Task.h"
#include "engine/scene/Node.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/tween/Tweener.h"
#include "game/board/NState.h"
#include "game/board/NodeData.h"
#include "game/ui/ITheme.h"

#include <cstdint>
#include <string>

namespace pm {

class NodeView {
public:
    // Text units per unit of Utils::ConvertNodeFontSize: the "Text" child is scaled to hundredths of a world
    // unit, so a one-digit number (size 10) is drawn 0.9 world units high inside its 1.62-unit block.
    static constexpr float kFontScale = 9.f;

    // `root` is an instance of the template "Game/Node" and must outlive the view.
    NodeView(Node& root, ITheme& theme, Tweener& tweener, Random& random);
    NodeView(const NodeView&) = delete;
    NodeView& operator=(const NodeView&) = delete;

    // Unique and non-zero for every view of the run.
    int32_t InstanceID() const { return _instanceID; }
    Node& Root() const { return _root; }
    int P() const { return _p; }
    // The block's colour: the palette colour of the value, which the block art is drawn in, times the tint.
    Rgba Color() const;
    NState State() const { return _state; }

    int X = 0;
    int Y = 0;
    ENodeState NodeState = ENodeState::ENormal;

    void Show(int p);
    void Show(ENodeState nodeState, int p, int x, int y);
    void SetText(const std::string& text);
    void CheckStateShow();
    void RefreshState(ENodeState nodeState);
    void ConvertToPPBall();
    void ConvertToAmazonBall();
    void OnBeforeReturn();

    // Durations in milliseconds. An animation whose busy flag is already set does nothing.
    void DoLightTween();
    void DoUnLightTween();
    void DoSelectTween(int duration);
    void DoUnselectTween(int duration);
    Task<void> DoMergeReturnTween(Vec3 targetPos, Vec3 targetScale, int duration);
    Task<void> DoMaxValueTween(float duration, int shakeTimes);
    void DoMergeTween(Vec3 targetScale, int duration);
    void DoFallRentTween(Vec3 targetScale, int duration);
    void DoFallMoveTween(Vec3 targetPos, int duration);
    void DoShuffleMoveTween(Vec3 targetPos, Vec3 targetScale, int delay, int duration);
    Task<void> DoFilterReturnTween(Vec3 targetScale, int duration);
    void DoDoubleTween(int p, Vec3 targetRotation, int duration);
    void DoResetTween(int p);
    void DoHitTween(Vec3 targetScale, int duration);
    void DoUnHitTween();
    Task<void> DoCrashTween(Vec3 targetScale, int duration);

private:
    static Node& Child(Node& root, const char* name);
    bool Busy(NState flag) const { return NodeExtend::Equal(_state, flag); }
    void SetBusy(NState flag) { _state = NodeExtend::Add(_state, flag); }
    // Clears the flag after `ms`, unless the view went back to the pool meanwhile.
    Task<void> ClearLater(NState flag, int ms, uint64_t generation);
    Task<void> ShuffleSteps(Vec3 targetPos, Vec3 punch, int delay, int duration, uint64_t generation);
    // Waits, shows `p`, waits again and clears `Double`: the turn of a double or a reset.
    Task<void> FlipSteps(int p, int firstMs, int secondMs, uint64_t generation);

    Node& _root;
    Node& _bkgNode;
    Sprite& _bkg1;
    Node& _PPCorner;
    Node& _imgLight;
    Node& _textNode;
    Text& _text;
    ITheme& _theme;
    Tweener& _tweener;
    Random& _random;
    int32_t _instanceID;
    int _p = 0;
    NState _state = NState::None;
    // Bumped on every return to the pool, so waits of an earlier rent leave the view alone.
    uint64_t _generation = 0;
    Tween _hitTween;
    Sequence _selectTween;
    Tween _unSelectTween;
    Tween _tweenLight;
    Lifetime _lifetime;
};

}  // namespace pm
