#pragma once
// A composite step: child steps placed on its own timeline, one after another or side by side.
//
// The sequence maps its progress onto each child's own time, in order of their start. A child that
// a long frame passes over still lands on its end before the next one begins, and time left over
// after a child ends goes on to the next, so chains do not drift.
#include "engine/tween/TweenCore.h"

#include <memory>
#include <vector>

namespace pm::detail {

class SequenceTween final : public TweenCore {
public:
    SequenceTween() : TweenCore(Ease::Linear) {}

    double Duration() const override { return _duration; }
    bool Targets(const Node& node) const override;

    // Places a step `at` seconds into the sequence (after the step's own delay).
    void Insert(double at, std::shared_ptr<TweenCore> step);
    void AppendInterval(double seconds);
    // Where the last step (or interval) was placed: joined steps start there.
    double LastInsert() const { return _lastInsert; }

protected:
    void Start() override {}
    void Update(double t) override;
    void Rewind() override;
    void NextCycle() override;
    void Seal(std::vector<TaskCompletionSource<void>>& waiters) override;
    void SetRoot(TweenCore* root) override;
    void ResetForCapture() override;

private:
    void CheckOpen() const;

    struct Item {
        double start;
        std::shared_ptr<TweenCore> step;
    };
    std::vector<Item> _items;  // by start time; equal starts in the order they were added
    double _duration = 0;
    double _lastInsert = 0;
};

}  // namespace pm::detail
