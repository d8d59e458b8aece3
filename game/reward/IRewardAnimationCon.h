#pragma once
// The reward fly: coins that burst around a start point and fly into the balance they belong to.
//
// Positions are game-world positions (a UI element's position is carried into the world through
// ICamera::UIScreenToWorldPoint); `num` is the amount the flight stands for; the callback, which may be empty,
// hears each landing coin's share.
#include "engine/core/Math.h"

#include <functional>

namespace pm {

class IRewardAnimationCon {
public:
    using StepAction = std::function<void(int)>;
    virtual ~IRewardAnimationCon() = default;
    virtual void PlayPPAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) = 0;
    virtual void PlayFragAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) = 0;
    virtual void PlayAmazonAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) = 0;
    virtual void PlayPPAnim(Vec3 startPos, Vec3 targetWorldPos, int num, StepAction onStepComplete) = 0;
    virtual void PlayFragAnim(Vec3 startPos, Vec3 targetWorldPos, int num, StepAction onStepComplete) = 0;
    virtual void PlayAmazonAnim(Vec3 startPos, Vec3 targetWorldPos, int num, StepAction onStepComplete) = 0;
    virtual void PlayCouponAnim(Vec3 startPos, Vec3 targetWorldPos, int num, StepAction onStepComplete) = 0;
    virtual void PlayCouponAnim(Vec3 targetWorldPos, int num, StepAction onStepComplete) = 0;
};

}  // namespace pm
