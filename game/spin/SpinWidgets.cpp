/*
 * Drives scene nodes that a template supplies: the views' constructors look up their child nodes
 * once and throw if a required one is absent, while optional ones become null pointers tested
 * before use. The two animated views hold their running tween and kill it before starting another,
 * so an old tween cannot go on writing to the same nodes. The circular layout holds no running
 * state and computes each position from the child's index.
 */
#include "game/spin/SpinWidgets.h"

#include "engine/core/Log.h"
#include "engine/tween/Tweener.h"
#include "game/rewardclient/RdmBase.h"
#include "game/shell/CompEx.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pm {

namespace {

Node& Part(Node& node, const char* path) {
    Node* n = node.Find(path);
    if (!n) throw std::runtime_error("spin part " + node.Name() + " has no " + path);
    return *n;
}

Sprite& SpriteOf(Node& node) { return node.GetSprite() ? *node.GetSprite() : node.AddSprite(); }
Text& TextOf(Node& node) { return node.GetText() ? *node.GetText() : node.AddText(); }
FilledImage& FillOf(Node& node) { return node.GetFilledImage() ? *node.GetFilledImage() : node.AddFilledImage(); }

constexpr double kFillSeconds = 0.1;
// Seconds for one A-then-B turn of the lamps, by state.
constexpr double kBlinkSeconds[] = {1.0, 0.16, 0.3};

}  // namespace

// The template's own sprite is remembered here, before SetData can replace it, so that a later
// SetData without an icon can restore it.
ItemSpin::ItemSpin(Node& node)
    : _node(node),
      _icon(SpriteOf(Part(node, "Icon"))),
      _ownIcon(_icon.Frame()),
      _amount(node.Find("Amount") ? &TextOf(*node.Find("Amount")) : nullptr) {}

void ItemSpin::SetData(const SpinConfigEx::SpinItemConfig& config, const SpriteFrame& icon) {
    _config = config;
    _icon.SetFrame(icon ? icon : _ownIcon);
    if (_amount) _amount->SetString(RdmBase::FloatText(config.Amount));
}

ItemFragProg::ItemFragProg(Node& node, Tweener& tweener)
    : _node(node),
      _fillNode(Part(node, "Fill")),
      _fill(FillOf(_fillNode)),
      _txtProg(TextOf(Part(node, "TxtProg"))),
      _txtAmount(node.Find("TxtAmount") ? &TextOf(*node.Find("TxtAmount")) : nullptr),
      _tweener(tweener) {}

void ItemFragProg::SetData(float num, float maxNumber, bool isAnim) {
    _txtProg.SetString(RdmBase::FloatText(num) + "/" + RdmBase::FloatText(maxNumber));
    _tween.Kill();
    // For example 30 of 120 gives 0.25 and 150 of 120 is clamped to 1; the test on the maximum
    // also avoids dividing by zero.
    const float fill = maxNumber > 0 ? std::clamp(num / maxNumber, 0.f, 1.f) : 0.f;
    if (isAnim) {
        _tween = _tweener.Fill(_fillNode, fill, kFillSeconds);
    } else {
        _fill.SetFillAmount(fill);
    }
}

void ItemFragProg::SetAmount(const std::string& amount) {
    if (_txtAmount) CompEx::SetRiceText(*_txtAmount, "$" + amount, "char_spin");
}

SpinLight::SpinLight(Node& node, Tweener& tweener)
    : _node(node), _a(Part(node, "A")), _b(Part(node, "B")), _tweener(tweener) {
    _node.SetActive(false);
}

void SpinLight::SetState(ELightState state) {
    _state = state;
    _blink.Kill();
    _node.SetActive(false);
    _phase = 0;
    const bool together = state == ELightState::EReward;
    // Runs for each tween step: the first half of the phase lights A, the second B, or both and
    // then neither when together. At rest, with a 1 s turn, each set is lit for half a second.
    auto show = [this, together](float phase) {
        _phase = phase;
        const bool first = phase < 0.5f;
        _a.SetActive(first);
        _b.SetActive(together ? first : !first);
    };
    show(0);
    _blink = _tweener
                 .To([this] { return _phase; }, show, 1.f, kBlinkSeconds[static_cast<int>(state)])
                 .SetEase(Ease::Linear)
                 .SetLoops(-1)
                 .SetTarget(_node);
    _node.SetActive(true);
}

void CycleLayout::SetCycleLayout(Node& container) const {
    const int n = static_cast<int>(container.ChildCount());
    if (n == 0) return;
    // Whole degrees: twelve children give 30, so child 3 sits at 90 - 90 = 0 degrees, right of the
    // centre.
    const int step = 360 / n;
    for (int i = 0; i < n; ++i) {
        Node& child = *container.Child(static_cast<size_t>(i));
        const double angle = (StartAngle - step * i) * std::numbers::pi / 180.0;
        const Vec2 pos{static_cast<float>(std::cos(angle) * Radius), static_cast<float>(std::sin(angle) * Radius)};
        child.SetPosition({pos.x, pos.y, 0});
        if (!IsAutoRotateSelfToCenter) continue;
        // Signed angle, counter-clockwise positive, from the child-to-centre direction to straight down.
        const double from = std::atan2(-pos.y, -pos.x);
        // Child 4 of twelve lies at -30 degrees, so its direction to the centre is 150 and the
        // difference is -90 - 150 = -240, which remainder folds to 120. The rotation set below is
        // -120, which turns the bottom from -90 to -210, the same direction as 150.
        double signedAngle = (-std::numbers::pi / 2 - from) * 180.0 / std::numbers::pi;
        signedAngle = std::remainder(signedAngle, 360.0);
        Log::Info("SignedAngle:{0}", signedAngle);
        child.SetRotation({child.Rotation().x, child.Rotation().y, static_cast<float>(-signedAngle)});
    }
}

}  // namespace pm
