/*
 * Tabulates swing end times and offsets once, then each update finds the swing holding t and eases
 * from the previous offset to its own. Offsets add to the value read in Start(), which must
 * therefore run first.
 */
#include "engine/tween/PunchTween.h"

#include <algorithm>

namespace pm::detail {
namespace {

Vec3 ClampLength(Vec3 v, float length) {
    float l = v.Length();
    return l > length && l > 0.f ? v * (length / l) : v;
}

}  // namespace

PunchTween::PunchTween(NodeAccess<Vec3> access, Vec3 punch, double duration, int vibrato, float elasticity, Ease ease)
    : TweenCore(ease), _access(std::move(access)), _duration(duration) {
    elasticity = std::clamp(elasticity, 0.f, 1.f);
    // Vibrato 10 over 0.5 s gives 5 swings; two is the least that can go out and return.
    int swings = std::max(2, static_cast<int>(vibrato * duration));
    float strength = punch.Length();
    float decay = strength / swings;
    // Swing i lasts in proportion to i + 1, so the motion slows as it settles.
    double total = swings * (swings + 1) / 2.0;
    double end = 0;
    for (int i = 0; i < swings; ++i) {
        end += (i + 1) / total;
        // With 5 swings the ends are 1/15, 3/15, 6/15, 10/15 and 1; the last is set exactly, free
        // of rounding in the sum.
        _ends.push_back(i == swings - 1 ? 1.0 : end);
        if (i == swings - 1) {
            _offsets.push_back({0, 0, 0});
        } else if (i == 0) {
            _offsets.push_back(punch);
        } else if (i % 2 != 0) {
            _offsets.push_back(ClampLength(punch, strength * elasticity) * -1.f);
        } else {
            _offsets.push_back(ClampLength(punch, strength));
        }
        strength -= decay;
    }
}

void PunchTween::Start() {
    if (!_access.Read(_from)) Lose();
}

void PunchTween::Update(double t) {
    size_t i = 0;
    while (i + 1 < _ends.size() && t >= _ends[i]) ++i;
    double begin = i == 0 ? 0.0 : _ends[i - 1];
    float local = static_cast<float>(std::clamp((t - begin) / (_ends[i] - begin), 0.0, 1.0));
    Vec3 previous = i == 0 ? Vec3{0, 0, 0} : _offsets[i - 1];
    if (!_access.Write(_from + Mix(previous, _offsets[i], EasedValue(CurrentEase(), local)))) Lose();
}

}  // namespace pm::detail
