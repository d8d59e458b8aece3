#pragma once
// An instant step of a sequence that calls a function when the sequence reaches it.
#include "engine/tween/TweenCore.h"

#include <functional>
#include <memory>

namespace pm::detail {

class CallbackTween final : public TweenCore {
public:
    explicit CallbackTween(std::function<void()> fn);

    double Duration() const override { return 0; }

protected:
    void Start() override {}
    void Update(double t) override;
    void Rewind() override { _fired = false; }
    void Seal(std::vector<TaskCompletionSource<void>>& waiters) override;

private:
    std::shared_ptr<std::function<void()>> _fn;
    // Set before the call, so a callback that completes its own sequence is not called again.
    bool _fired = false;
};

}  // namespace pm::detail
