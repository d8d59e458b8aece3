/*
 * Shows the current and next level numbers with a progress fill, and converts the bar's UI
 * positions to world positions through the camera. The constructor resolves the parts once and
 * throws if one is absent, so the other methods use them unchecked. The fill is set at once or
 * tweened, and the tween handle is kept so that a newer call can stop an older animation.
 */
#include "game/ui/LevelBar.h"

#include "engine/tween/Tweener.h"
#include "game/board/IScreen.h"
#include "game/shell/GameConst.h"

#include <stdexcept>
#include <string>

namespace pm {

namespace {
Node& Part(Node& node, const char* path) {
    Node* n = node.Find(path);
    if (!n) throw std::runtime_error(std::string("level bar has no part ") + path);
    return *n;
}
}  // namespace

LevelBar::LevelBar(Node& node, Tweener& tweener, ICamera& camera)
    : _node(node),
      _fillNode(Part(node, "Fill")),
      _imgFill(_fillNode.AddFilledImage()),
      _preNode(Part(node, "Pre")),
      _nextNode(Part(node, "Next")),
      _preLevelText(Part(node, "Pre/Text").AddText()),
      _nextLevelText(Part(node, "Next/Text").AddText()),
      _tweener(tweener),
      _camera(camera) {}

// Lengths 1 and 2 share size 60: level 99 shows "99" at 60 beside "100" at 40. Lengths outside 1
// to 5 get 30.
float LevelBar::LevelFontSize(size_t length) {
    constexpr float kSizes[] = {60, 60, 40, 30, 25};
    return length >= 1 && length <= 5 ? kSizes[length - 1] : 30.f;
}

void LevelBar::ShowLevelBar(bool isInit, int level, int step) {
    _preLevelText.SetString(std::to_string(level));
    _nextLevelText.SetString(std::to_string(level + 1));
    _preLevelText.SetFontSize(LevelFontSize(_preLevelText.String().size()));
    _nextLevelText.SetFontSize(LevelFontSize(_nextLevelText.String().size()));
    // A tween still running would keep writing the fill over the new value.
    _tween.Kill();
    // The cast keeps the fraction: 13 of 39 steps gives about 0.33, where integer division would
    // give 0.
    const float fill = static_cast<float>(step) / GameConst::LevelPassCount;
    if (isInit) {
        _imgFill.SetFillAmount(fill);
    } else {
        _tween = _tweener.Fill(_fillNode, fill, 0.3);
    }
}

Vec3 LevelBar::WorldOf(const Node& node) const {
    const Vec2 canvas = node.WorldPosition();
    return _camera.UIScreenToWorldPoint({canvas.x, canvas.y, 0});
}

Vec3 LevelBar::LevelCenterPosition() const { return WorldOf(_node); }
Vec3 LevelBar::PreLevelBallPosition() const { return WorldOf(_preNode); }
Vec3 LevelBar::NextLevelBallPosition() const { return WorldOf(_nextNode); }

}  // namespace pm
