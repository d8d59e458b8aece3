#include "engine/core/Random.h"

namespace pm {

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(_engine);
}

int Random::RangeInclusive(int min, int max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max)(_engine);
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    // Draw on a closed interval: nextafter makes max itself reachable.
    return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.f))(_engine);
}

}  // namespace pm
