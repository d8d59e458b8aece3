#pragma once
// The one seeded source of random numbers, injected wherever the game draws.
#include <cstdint>
#include <random>

namespace pm {

class Random {
public:
    explicit Random(uint64_t seed = 5489u) : _engine(seed) {}
    void Seed(uint64_t seed) { _engine.seed(seed); }
    // Uniform integer in [min, maxExclusive); min when the range is empty.
    int Range(int min, int maxExclusive);
    // Uniform integer in [min, max], both included.
    int RangeInclusive(int min, int max);
    // Uniform float in [min, max], both included.
    float Range(float min, float max);
    // Uniform float in [0, 1].
    float Value() { return Range(0.f, 1.f); }

private:
    std::mt19937_64 _engine;
};

}  // namespace pm
