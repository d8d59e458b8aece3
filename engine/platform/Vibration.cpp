/*
 * Once initialised, counts each pop and passes it to the motor, if any.
 */
#include "engine/platform/Vibration.h"

namespace pm {

namespace {
constexpr int kPopMilliseconds = 40;
}

void Vibration::Pop() {
    if (!_ready) return;
    ++_pops;
    if (_motor) _motor(kPopMilliseconds);
}

}  // namespace pm
