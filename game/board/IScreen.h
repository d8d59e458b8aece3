#pragma once
// Cameras and board framing, the board backdrop, and the per-frame touch poll.
#include "engine/core/Math.h"
#include "engine/core/Task.h"
#include "engine/scene/Camera.h"
#include "game/board/Bounds.h"

namespace pm {

class ICamera {
public:
    virtual ~ICamera() = default;
    virtual pm::UICamera& UiCamera() = 0;
    virtual GameCamera& MainCamera() = 0;
    virtual Vec3 GameScreenToWorldPoint(Vec3 pos) = 0;
    // A point of the UI canvas (a button's position) carried into the game world.
    virtual Vec3 UIScreenToWorldPoint(Vec3 pos) = 0;
    virtual void Init(Bounds view) = 0;
    virtual pm::UICamera& GetUICamera() = 0;
};

class IResolution {
public:
    virtual ~IResolution() = default;
    virtual Task<void> PreLoad() = 0;
    virtual void Init(int row, int col, Bounds view) = 0;
    virtual void SetTheme(int id, bool isNeedAnim) = 0;
};

class ITouch {
public:
    virtual ~ITouch() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Whether input reaches the board now (started, not paused, not locked by a running move).
    virtual bool IsPolling() const = 0;
};

}  // namespace pm
