#pragma once
// The HUD's level bar: the current and next level numbers and the progress fill of the level's 39 steps.
#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "engine/tween/Tween.h"

namespace pm {

class Tweener;
class ICamera;

class LevelBar {
public:
    // `node` holds "Fill", "Pre/Text" and "Next/Text".
    LevelBar(Node& node, Tweener& tweener, ICamera& camera);
    ~LevelBar() { _tween.Kill(); }
    LevelBar(const LevelBar&) = delete;
    LevelBar& operator=(const LevelBar&) = delete;

    void ShowLevelBar(bool isInit, int level, int step);
    // World positions of the bar and of the two level numbers.
    Vec3 LevelCenterPosition() const;
    Vec3 PreLevelBallPosition() const;
    Vec3 NextLevelBallPosition() const;

    // Font size of a level number by its length.
    static float LevelFontSize(size_t length);
    float Fill() const { return _imgFill.FillAmount(); }
    const Text& PreText() const { return _preLevelText; }
    const Text& NextText() const { return _nextLevelText; }

private:
    Vec3 WorldOf(const Node& node) const;

    Node& _node;
    Node& _fillNode;
    FilledImage& _imgFill;
    Node& _preNode;
    Node& _nextNode;
    Text& _preLevelText;
    Text& _nextLevelText;
    Tweener& _tweener;
    ICamera& _camera;
    Tween _tween;
};

}  // namespace pm
