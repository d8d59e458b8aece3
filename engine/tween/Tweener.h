#pragma once
// Plays every tween and sequence of the game; advanced once per frame with the frame's time.
//
// A tween starts on the first Update after it is made (one made during an Update starts on the
// next), and captures its start values then, or after its delay. Durations are in seconds.
// Rotations tween Euler angles directly, so turns beyond 360 degrees keep their full sweep.
#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pm {

namespace detail {
class TweenCore;
}

class Tweener {
public:
    static constexpr Ease kDefaultEase = Ease::OutQuad;

    Tweener() = default;
    // Ends every tween; tasks still awaiting one end with TaskCancelled.
    ~Tweener();
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    void Update(double dt);

    // Local position, its axes, and the world position.
    Tween Move(Node& node, Vec3 to, double duration);
    Tween MoveX(Node& node, float to, double duration);
    Tween MoveY(Node& node, float to, double duration);
    Tween MoveWorld(Node& node, Vec2 to, double duration);
    Tween Scale(Node& node, Vec3 to, double duration);
    Tween Scale(Node& node, float to, double duration);
    // Euler angles in degrees: z turns, y flips.
    Tween Rotate(Node& node, Vec3 to, double duration);
    Tween RotateZ(Node& node, float to, double duration);
    // Alpha of the node's CanvasGroup; throws std::logic_error when it has none.
    Tween FadeGroup(Node& node, float to, double duration);
    // Colour (or its alpha) of the node's Sprite, else FilledImage, else Text; throws when it has none.
    Tween FadeGraphic(Node& node, float to, double duration);
    Tween Color(Node& node, Rgba to, double duration);
    // Fill amount of the node's FilledImage; throws when it has none.
    Tween Fill(Node& node, float to, double duration);

    // Springs out by `punch` and back to the start value (DOTween's punch: vibrato swings per
    // second, at least two; elasticity 0..1 scales the backward swings).
    Tween PunchPosition(Node& node, Vec3 punch, double duration, int vibrato = 10, float elasticity = 1);
    Tween PunchScale(Node& node, Vec3 punch, double duration, int vibrato = 10, float elasticity = 1);
    Tween PunchRotation(Node& node, Vec3 punch, double duration, int vibrato = 10, float elasticity = 1);

    // Any float behind a getter and a setter, e.g. a number counting up.
    Tween To(std::function<float()> getter, std::function<void(float)> setter, float to, double duration);

    Sequence CreateSequence();

    // Kills every tween that animates the node (a sequence with any step on it, or one tied to
    // it by SetTarget), or that carries the id. Returns how many were killed.
    int Kill(const Node& target, bool complete = false);
    int Kill(const std::string& id, bool complete = false);
    void KillAll(bool complete = false);
    // Ends every tween without completing it; tasks awaiting one end with TaskCancelled (shutdown).
    void CancelAll();

    // Tweens and sequences not yet ended (steps inside sequences not counted).
    size_t ActiveCount() const;

private:
    void Register(std::shared_ptr<detail::TweenCore> core);
    Tween Add(std::shared_ptr<detail::TweenCore> core);
    template <class Match>
    int KillWhere(Match match, bool complete);
    std::vector<std::shared_ptr<detail::TweenCore>> Roots() const;

    std::vector<std::shared_ptr<detail::TweenCore>> _tweens;
    // Made during an Update; they join on its end, so that they start on the next one.
    std::vector<std::shared_ptr<detail::TweenCore>> _added;
    bool _updating = false;
};

}  // namespace pm
