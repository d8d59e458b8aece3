#pragma once
// A tween of one value from where it is when reached to a given end (or by a given change).
#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "engine/tween/TweenCore.h"

#include <functional>
#include <utility>

namespace pm::detail {

// Arithmetic on the tweened value types. Mix is exact at both ends: Mix(a, b, 1) == b.
inline float Mix(float a, float b, float e) { return a * (1.f - e) + b * e; }
inline Vec2 Mix(Vec2 a, Vec2 b, float e) { return {Mix(a.x, b.x, e), Mix(a.y, b.y, e)}; }
inline Vec3 Mix(Vec3 a, Vec3 b, float e) { return {Mix(a.x, b.x, e), Mix(a.y, b.y, e), Mix(a.z, b.z, e)}; }
inline Rgba Mix(Rgba a, Rgba b, float e) { return {Mix(a.r, b.r, e), Mix(a.g, b.g, e), Mix(a.b, b.b, e), Mix(a.a, b.a, e)}; }
inline float Plus(float a, float b) { return a + b; }
inline Vec2 Plus(Vec2 a, Vec2 b) { return a + b; }
inline Vec3 Plus(Vec3 a, Vec3 b) { return a + b; }
inline Rgba Plus(Rgba a, Rgba b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
inline float Times(float a, float k) { return a * k; }
inline Vec2 Times(Vec2 a, float k) { return a * k; }
inline Vec3 Times(Vec3 a, float k) { return a * k; }
inline Rgba Times(Rgba a, float k) { return {a.r * k, a.g * k, a.b * k, a.a * k}; }
template <class T>
T Minus(T a, T b) {
    return Plus(a, Times(b, -1.f));
}

// A value of a node, read and written through plain functions; fails once the node is gone.
template <class T>
struct NodeAccess {
    NodeHandle node;
    T (*get)(const Node&);
    void (*set)(Node&, const T&);

    bool Read(T& out) const {
        Node* n = node.Get();
        if (!n) return false;
        out = get(*n);
        return true;
    }
    bool Write(const T& v) const {
        Node* n = node.Get();
        if (!n) return false;
        set(*n, v);
        return true;
    }
    bool Is(const Node& n) const { return node.Get() == &n; }
};

// Any float behind a getter and a setter (a counter, a custom property).
struct FunctionAccess {
    std::function<float()> get;
    std::function<void(float)> set;

    bool Read(float& out) const {
        out = get();
        return true;
    }
    bool Write(float v) const {
        set(v);
        return true;
    }
    bool Is(const Node&) const { return false; }
};

template <class T, class Access>
class ValueTween final : public TweenCore {
public:
    ValueTween(Access access, T end, double duration, Ease ease)
        : TweenCore(ease), _access(std::move(access)), _end(end), _duration(duration) {}

    double Duration() const override { return _duration; }
    void SetRelative(bool relative) override { _relative = relative; }
    bool Targets(const Node& node) const override { return TweenCore::Targets(node) || _access.Is(node); }

protected:
    void Start() override {
        if (!_access.Read(_from)) {
            Lose();
            return;
        }
        _to = _relative ? Plus(_from, _end) : _end;
    }
    void Update(double t) override {
        if (!_access.Write(Mix(_from, _to, EasedValue(CurrentEase(), static_cast<float>(t))))) Lose();
    }
    void Shift(int cycles) override {
        T change = Times(Minus(_to, _from), static_cast<float>(cycles));
        _from = Plus(_from, change);
        _to = Plus(_to, change);
    }

private:
    Access _access;
    T _end;
    double _duration;
    bool _relative = false;
    T _from{};
    T _to{};
};

}  // namespace pm::detail
