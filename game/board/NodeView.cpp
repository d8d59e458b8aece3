/*
 * Draws one tile and runs its animations on the root node of a pooled template instance. Most
 * animations claim a bit in a shared busy state, start a tween, and give the bit back after a
 * timed wait. Each of those waits remembers the generation it started in; a return to the pool
 * raises the number, so a late wait cannot alter the tile's next use. Show sets value and look
 * together, and CheckStateShow then applies what the tile's kind changes.
 */
#include "game/board/NodeView.h"

#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "engine/tween/Ease.h"
#include "engine/tween/LoopType.h"
#include "game/shell/Utils.h"

#include <stdexcept>
#include <vector>

namespace pm {
namespace {

int32_t NextInstanceID() {
    static int32_t next = 0;
    // Incrementing before returning makes the first id 1, which keeps 0 free to mean an empty
    // cell.
    return ++next;
}

double Seconds(int ms) { return ms / 1000.0; }

Sprite& SpriteOf(Node& node) {
    if (!node.GetSprite()) throw std::logic_error("node template child \"" + node.Name() + "\" has no sprite");
    return *node.GetSprite();
}

Text& TextOf(Node& node) {
    if (!node.GetText()) throw std::logic_error("node template child \"" + node.Name() + "\" has no text");
    return *node.GetText();
}

}  // namespace

Node& NodeView::Child(Node& root, const char* name) {
    Node* child = root.Find(name);
    if (!child) throw std::logic_error(std::string("node template has no child \"") + name + "\"");
    return *child;
}

// Members are initialised in the order the class declares them, so each child node must stay
// declared before the sprite or text taken from it. A template lacking a required part throws here
// rather than at the first animation.
NodeView::NodeView(Node& root, ITheme& theme, Tweener& tweener, Random& random)
    : _root(root),
      _bkgNode(Child(root, "Bkg")),
      _bkg1(SpriteOf(_bkgNode)),
      _PPCorner(Child(root, "PPCorner")),
      _imgLight(Child(root, "Light")),
      _textNode(Child(root, "Text")),
      _text(TextOf(_textNode)),
      _theme(theme),
      _tweener(tweener),
      _random(random),
      _instanceID(NextInstanceID()) {}

Rgba NodeView::Color() const {
    Rgba palette = Utils::ConvertNodeColor(_p);
    Rgba tint = _bkg1.Color();
    // The product is taken per channel: a palette red of 0.8 under a tint red of 0.5 gives 0.4.
    return {palette.r * tint.r, palette.g * tint.g, palette.b * tint.b, palette.a * tint.a};
}

void NodeView::Show(int p) {
    _p = p;
    SetText(Utils::ConvertNodeString(p));
    _bkg1.SetFrame(_theme.GetBlockSpr(std::to_string(p)));
    _bkgNode.SetActive(true);
    // Must come after the frame is set, because the ball kinds replace the numbered block with
    // their own picture.
    CheckStateShow();
}

void NodeView::Show(ENodeState nodeState, int p, int x, int y) {
    _p = p;
    X = x;
    Y = y;
    NodeState = nodeState;
    // The corner kind leaves the text node alone in CheckStateShow, so a view that last showed a
    // ball would otherwise come back as a corner tile with its number hidden.
    _textNode.SetActive(true);
    SetText(Utils::ConvertNodeString(p));
    _bkg1.SetFrame(_theme.GetBlockSpr(std::to_string(p)));
    _bkgNode.SetActive(true);
    CheckStateShow();
}

void NodeView::SetText(const std::string& text) {
    _text.SetString(text);
    // A size of 10 from the helper becomes a font size of 90.
    _text.SetFontSize(static_cast<float>(Utils::ConvertNodeFontSize(text)) * kFontScale);
}

void NodeView::CheckStateShow() {
    switch (NodeState) {
        case ENodeState::ENormal:
            Log::Info("CheckStateShow -> : ENormal {}", _text.String());
            _textNode.SetActive(true);
            _PPCorner.SetActive(false);
            break;
        case ENodeState::EPPCorner:
            // Only the badge is switched on; block and number stay as they were, so the tile still
            // shows its value.
            _PPCorner.SetActive(true);
            break;
        case ENodeState::EPPBall:
            _textNode.SetActive(false);
            _PPCorner.SetActive(false);
            _bkg1.SetFrame(_theme.GetBlockSpr("pp"));
            break;
        case ENodeState::EAMBall:
            Log::Info("CheckStateShow -> : EAMBall");
            _textNode.SetActive(false);
            _PPCorner.SetActive(false);
            _bkg1.SetFrame(_theme.GetBlockSpr("am"));
            break;
    }
}

void NodeView::RefreshState(ENodeState nodeState) {
    NodeState = nodeState;
    CheckStateShow();
}

void NodeView::ConvertToPPBall() { RefreshState(ENodeState::EPPBall); }

void NodeView::ConvertToAmazonBall() { RefreshState(ENodeState::EAMBall); }

void NodeView::OnBeforeReturn() {
    DoUnLightTween();
    // Pending tweens would otherwise move the idle view, and write over the next rent's placement.
    _tweener.Kill(_root);
    _hitTween.Kill();
    _selectTween.Kill();
    _unSelectTween.Kill();
    // Waits from this rent will find a newer generation and leave the flags alone, so they have to
    // be cleared here or the next rent would start out busy.
    _state = NState::None;
    ++_generation;
    NodeState = ENodeState::ENormal;
    _root.SetPosition({0, 0, 0});
    _root.SetRotation({0, 0, 0});
}

Task<void> NodeView::ClearLater(NState flag, int ms, uint64_t generation) {
    co_await BindLifetime(_lifetime);
    co_await Delay(ms);
    // If a fall starts in generation 4 and the tile is returned before the wait ends, the view is
    // at 5 by then. The flag may now belong to a new fall, so it is left set.
    if (generation == _generation) _state = NodeExtend::Remove(_state, flag);
}

void NodeView::DoLightTween() {
    // Stopping the previous spin first keeps repeated calls from stacking rotations on the light.
    _tweenLight.Kill();
    _imgLight.SetActive(true);
    // A relative full turn every 5 seconds, linear and looped without end, gives a steady spin
    // with no pause between turns.
    _tweenLight = _tweener.RotateZ(_imgLight, -360.f, 5.0)
                      .SetRelative()
                      .SetEase(Ease::Linear)
                      .SetLoops(-1, LoopType::Incremental);
}

void NodeView::DoUnLightTween() {
    _tweenLight.Kill();
    _imgLight.SetActive(false);
}

void NodeView::DoSelectTween(int duration) {
    DoLightTween();
    _hitTween.Kill();
    if (Busy(NState::Select)) return;
    SetBusy(NState::Select);
    // Select and unselect both drive the root's scale, so the opposite one is stopped before a new
    // one starts.
    _unSelectTween.Kill();
    _selectTween = _tweener.CreateSequence();
    _selectTween.Append(_tweener.Scale(_root, 1.2f, Seconds(duration)))
        .Append(_tweener.Scale(_root, 1.1f, Seconds(duration)));
    ClearLater(NState::Select, duration, _generation).Detach();
}

void NodeView::DoUnselectTween(int duration) {
    // Otherwise the rest of the select sequence would go on scaling the root against the shrink
    // back to 1.
    _selectTween.Kill();
    DoUnLightTween();
    _unSelectTween = _tweener.Scale(_root, 1.f, Seconds(duration));
}

Task<void> NodeView::DoMergeReturnTween(Vec3 targetPos, Vec3 targetScale, int duration) {
    co_await BindLifetime(_lifetime);
    DoUnLightTween();
    // A caller awaiting this resumes at once when a merge is already running, not when that merge
    // ends.
    if (Busy(NState::Merge)) co_return;
    SetBusy(NState::Merge);
    const uint64_t generation = _generation;
    _tweener.Move(_root, targetPos, Seconds(duration)).SetEase(Ease::InSine);
    _tweener.Scale(_root, targetScale, Seconds(duration)).SetEase(Ease::InSine);
    co_await Delay(duration);
    if (generation == _generation) _state = NodeExtend::Remove(_state, NState::Merge);
}

Task<void> NodeView::DoMaxValueTween(float duration, int shakeTimes) {
    co_await BindLifetime(_lifetime);
    DoUnLightTween();
    if (Busy(NState::Merge)) co_return;
    SetBusy(NState::Merge);
    const uint64_t generation = _generation;
    // With zero or fewer shakes there is no sequence, which also keeps the step length below from
    // dividing by zero.
    if (shakeTimes > 0) {
        std::vector<float> angles(static_cast<size_t>(shakeTimes), 0.f);
        // The loop stops one short, so the last angle stays 0 and the tile ends upright. Four
        // shakes give an angle in 1 to 69, one in -69 to 1, one in 1 to 69, then 0; at 600 ms in
        // total each step takes 0.15 s.
        for (int i = 0; i + 1 < shakeTimes; ++i)
            angles[static_cast<size_t>(i)] =
                static_cast<float>(i % 2 == 0 ? _random.RangeInclusive(1, 69) : _random.RangeInclusive(-69, 1));
        const double step = duration / 1000.0 / shakeTimes;
        Sequence shake = _tweener.CreateSequence();
        for (float angle : angles) shake.Append(_tweener.RotateZ(_root, angle, step));
        Task<void> done = shake.AsTask();
        co_await done;
    }
    if (generation == _generation) _state = NodeExtend::Remove(_state, NState::Merge);
}

void NodeView::DoMergeTween(Vec3 targetScale, int duration) {
    DoUnLightTween();
    // A select sequence still running would compete with the merge for the root's scale.
    if (Busy(NState::Select)) _selectTween.Kill();
    if (Busy(NState::Merge)) return;
    SetBusy(NState::Merge);
    _tweener.Scale(_root, targetScale, Seconds(duration));
    ClearLater(NState::Merge, duration, _generation).Detach();
}

void NodeView::DoFallRentTween(Vec3 targetScale, int duration) {
    if (Busy(NState::Fall)) return;
    // The punch swings around the scale it starts from, so the tile is put back to full size
    // first.
    _root.SetScale({1, 1, 1});
    SetBusy(NState::Fall);
    _tweener.PunchScale(_root, targetScale, Seconds(duration), 1, 0.f);
    ClearLater(NState::Fall, duration, _generation).Detach();
}

void NodeView::DoFallMoveTween(Vec3 targetPos, int duration) {
    // Shares its flag with DoFallRentTween, so a tile does not pop and drop at the same time;
    // whichever starts second is ignored.
    if (Busy(NState::Fall)) return;
    SetBusy(NState::Fall);
    _tweener.Move(_root, targetPos, Seconds(duration)).SetEase(Ease::OutBounce);
    ClearLater(NState::Fall, duration, _generation).Detach();
}

void NodeView::DoShuffleMoveTween(Vec3 targetPos, Vec3 targetScale, int delay, int duration) {
    _hitTween.Kill();
    if (Busy(NState::Shuffle)) return;
    SetBusy(NState::Shuffle);
    ShuffleSteps(targetPos, targetScale, delay, duration, _generation).Detach();
}

Task<void> NodeView::ShuffleSteps(Vec3 targetPos, Vec3 punch, int delay, int duration, uint64_t generation) {
    co_await BindLifetime(_lifetime);
    // Here delay is the length of the move, and the punch follows it. With a delay of 300 and a
    // duration of 200 the Shuffle flag clears after about 500 ms.
    _tweener.Move(_root, targetPos, Seconds(delay));
    co_await Delay(delay);
    // The tile may have been returned during the move; a punch started now would play on an idle
    // view or on its next tile.
    if (generation != _generation) co_return;
    _tweener.PunchScale(_root, punch, Seconds(duration), 1, 0.f);
    co_await Delay(duration);
    if (generation == _generation) _state = NodeExtend::Remove(_state, NState::Shuffle);
}

Task<void> NodeView::DoFilterReturnTween(Vec3 targetScale, int duration) {
    co_await BindLifetime(_lifetime);
    _hitTween.Kill();
    if (Busy(NState::Filter)) co_return;
    SetBusy(NState::Filter);
    const uint64_t generation = _generation;
    _tweener.Scale(_root, targetScale, Seconds(duration));
    co_await Delay(duration);
    if (generation == _generation) _state = NodeExtend::Remove(_state, NState::Filter);
}

void NodeView::DoDoubleTween(int p, Vec3 targetRotation, int duration) {
    _hitTween.Kill();
    if (Busy(NState::Double)) return;
    SetBusy(NState::Double);
    _tweener.PunchRotation(_root, targetRotation, Seconds(duration), 1, 0.f);
    // The argument is added to the current value, and the sum is fixed now, before the wait. The
    // new number appears halfway: a duration of 330 gives 165 ms before the change and 165 after.
    FlipSteps(_p + p, duration / 2, duration / 2, _generation).Detach();
}

void NodeView::DoResetTween(int p) {
    NodeState = ENodeState::ENormal;
    DoUnLightTween();
    _hitTween.Kill();
    if (Busy(NState::Double)) return;
    SetBusy(NState::Double);
    _tweener.PunchRotation(_root, {0, 90, 0}, 0.33, 1, 0.f);
    // Here the value replaces the old one instead of adding to it. The two waits of 165 ms match
    // the 0.33 s turn, and the Show between them redraws the tile as a normal one.
    FlipSteps(p, 165, 165, _generation).Detach();
}

Task<void> NodeView::FlipSteps(int p, int firstMs, int secondMs, uint64_t generation) {
    co_await BindLifetime(_lifetime);
    co_await Delay(firstMs);
    // Without this check the old tile's value would be written over whatever the view shows in a
    // later rent.
    if (generation != _generation) co_return;
    Show(p);
    co_await Delay(secondMs);
    if (generation == _generation) _state = NodeExtend::Remove(_state, NState::Double);
}

void NodeView::DoHitTween(Vec3 targetScale, int duration) {
    if (Busy(NState::Hit)) return;
    SetBusy(NState::Hit);
    // The punch repeats without end, so no timed wait clears the Hit flag; DoUnHitTween or a
    // return to the pool does.
    _hitTween = _tweener.PunchScale(_root, targetScale, Seconds(duration), 1, 0.f).SetLoops(-1, LoopType::Restart);
}

void NodeView::DoUnHitTween() {
    if (!Busy(NState::Hit)) return;
    _hitTween.Kill();
    // The loop can be stopped at any point of its swing, so the scale is set back explicitly.
    _root.SetScale({1, 1, 1});
    _state = NodeExtend::Remove(_state, NState::Hit);
}

Task<void> NodeView::DoCrashTween(Vec3 targetScale, int duration) {
    co_await BindLifetime(_lifetime);
    Tween shrink = _tweener.Scale(_root, targetScale, Seconds(duration));
    Task<void> done = shrink.AsTask();
    // Waits on the tween itself instead of a timed delay, and neither checks nor sets a busy flag.
    co_await done;
}

}  // namespace pm
