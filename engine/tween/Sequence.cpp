/*
 * Passes each building call to the shared SequenceTween, which checks the rules and places the
 * step. Copies of a handle build the same sequence.
 */
#include "engine/tween/Sequence.h"

#include "engine/tween/CallbackTween.h"
#include "engine/tween/SequenceTween.h"

#include <stdexcept>

namespace pm {

Sequence::Sequence(std::shared_ptr<detail::SequenceTween> core) : Tween(std::move(core)) {}

detail::SequenceTween& Sequence::Core() const {
    if (!_core) throw std::logic_error("using an empty Sequence");
    return static_cast<detail::SequenceTween&>(*_core);
}

Sequence& Sequence::Append(const Tween& step) {
    Core().Insert(Core().Duration(), step._core);
    return *this;
}

Sequence& Sequence::Join(const Tween& step) {
    // LastInsert() includes the last step's delay: one appended at 2 s with a 0.5 s delay is
    // joined at 2.5 s.
    Core().Insert(Core().LastInsert(), step._core);
    return *this;
}

Sequence& Sequence::Insert(double seconds, const Tween& step) {
    Core().Insert(seconds, step._core);
    return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
    Core().AppendInterval(seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    // A callback lasts no time, so a step appended next starts at the same moment but runs after
    // it.
    return InsertCallback(Core().Duration(), std::move(fn));
}

Sequence& Sequence::InsertCallback(double seconds, std::function<void()> fn) {
    Core().Insert(seconds, std::make_shared<detail::CallbackTween>(std::move(fn)));
    return *this;
}

double Sequence::Duration() const { return _core ? _core->Duration() : 0; }

}  // namespace pm
