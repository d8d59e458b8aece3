/*
 * Reads emitter settings from JSON, simulates their particles and shows each particle through a
 * child sprite node. Play starts the emitters and registers Advance with the frame scheduler;
 * Advance then emits, ages and moves particles each frame, and unregisters itself when nothing
 * emits or lives, or the root node is gone. Stop ends emission but lets live particles run out,
 * while Clear hides them at once. The sprite nodes are made with the emitter and reused, so
 * spawning creates none.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <utility>

namespace pm {
namespace {

using nlohmann::json;

// After the command queue and the game's own per-frame work: particles show this frame's state.
constexpr int kParticleOrder = 100;
// Templates are our own files, but a typo must not make thousands of nodes.
constexpr int kMaxParticlesPerEmitter = 500;
// Sizes and opacities change in steps, and start sizes come in a few grades, so that a particle keeps one look
// for several frames and the renderer can reuse the pictures it scaled and tinted for it.
constexpr float kLookSteps = 10.f;
constexpr float kSizeGrades = 3.f;

// Rounds to tenths: 0.47 becomes 0.5.
float Stepped(float v) { return std::round(v * kLookSteps) / kLookSteps; }

struct Span {
    float min = 0, max = 0;
    // A span with equal ends takes nothing from the random sequence.
    float Draw(Random& random) const { return min == max ? min : random.Range(min, max); }
};

// A single number becomes a span with equal ends. The fallback serves just for a missing setting;
// a wrong shape throws.
Span ReadSpan(const json& d, const char* name, Span fallback) {
    if (!d.contains(name)) return fallback;
    const json& v = d[name];
    if (v.is_number()) return {v.get<float>(), v.get<float>()};
    if (v.is_array() && v.size() == 2) return {v[0].get<float>(), v[1].get<float>()};
    throw AssetError(std::string("particle setting \"") + name + "\" must be a number or [min, max]");
}

// Piecewise linear over 0..1; a factor of 1 without points.
class Curve {
public:
    static Curve Read(const json& d, const char* name) {
        Curve c;
        if (!d.contains(name)) return c;
        for (const json& point : d[name]) {
            if (!point.is_array() || point.size() != 2)
                throw AssetError(std::string("particle curve \"") + name + "\" needs [t, value] points");
            c._points.emplace_back(point[0].get<float>(), point[1].get<float>());
        }
        // At searches from the front, so the points must be in order of t, however the template
        // lists them.
        std::sort(c._points.begin(), c._points.end());
        return c;
    }
    // Before the first point and after the last, the end values hold. With points [0, 0], [0.5, 1]
    // and [1, 0], t = 0.25 lies halfway along the first piece and gives 0.5.
    float At(float t) const {
        if (_points.empty()) return 1.f;
        if (t <= _points.front().first) return _points.front().second;
        for (size_t i = 1; i < _points.size(); ++i) {
            auto [t1, v1] = _points[i];
            if (t <= t1) {
                auto [t0, v0] = _points[i - 1];
                return t1 > t0 ? Lerp(v0, v1, (t - t0) / (t1 - t0)) : v1;
            }
        }
        return _points.back().second;
    }

private:
    std::vector<std::pair<float, float>> _points;
};

// Reads two hex digits per channel: "#FF8000" gives 255, 128, 0. Without the last pair the colour
// is opaque.
Rgba ReadColor(const std::string& s) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
        throw AssetError("particle colour \"" + s + "\" is not #RRGGBB or #RRGGBBAA");
    auto byte = [&](size_t at) { return static_cast<uint8_t>(std::stoi(s.substr(at, 2), nullptr, 16)); };
    return Rgba::FromBytes(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 255);
}

struct Burst {
    float time;
    int count;
};

// The initial values here are also the defaults for settings absent from the JSON, as Read passes
// them on as fallbacks.
struct EmitterSettings {
    SpriteFrame frame;
    float duration = 1;
    bool loop = false;
    int max = 30;
    std::vector<Burst> bursts;
    float rate = 0;
    Span lifetime{1, 1}, speed{1, 1}, size{1, 1}, rotation{0, 0}, spin{0, 0};
    float radius = 0;
    Vec2 box{0, 0};
    // Degrees, with 0 along +x and 90 along +y. The spread is centred on the direction: 90 with a
    // spread of 60 gives 60 to 120.
    float direction = 90, spread = 360;
    float gravity = 0, drag = 0;
    std::vector<Rgba> colors{Rgba::White()};
    Curve sizeOverLife, alphaOverLife;
    bool worldSpace = false;

    static EmitterSettings Read(const json& d, AssetLoader& assets) {
        EmitterSettings s;
        if (d.contains("sprite")) {
            std::string key = d["sprite"].value("key", "");
            s.frame = assets.LoadSprite(key);
            assets.Release(key);
        }
        s.duration = std::max(0.f, d.value("duration", s.duration));
        s.loop = d.value("loop", false);
        // This also fixes how many sprite nodes the emitter creates, whether or not they are ever
        // used.
        s.max = std::clamp(d.value("max", s.max), 0, kMaxParticlesPerEmitter);
        if (d.contains("bursts"))
            for (const json& b : d["bursts"]) s.bursts.push_back({b.value("time", 0.f), b.value("count", 0)});
        // EmitBurstsUpTo stops at the first burst still to come, so an unsorted list would hold
        // back earlier ones behind a later one.
        std::sort(s.bursts.begin(), s.bursts.end(), [](const Burst& a, const Burst& b) { return a.time < b.time; });
        s.rate = std::max(0.f, d.value("rate", 0.f));
        s.lifetime = ReadSpan(d, "lifetime", s.lifetime);
        s.speed = ReadSpan(d, "speed", s.speed);
        s.size = ReadSpan(d, "size", s.size);
        s.rotation = ReadSpan(d, "rotation", s.rotation);
        s.spin = ReadSpan(d, "spin", s.spin);
        s.radius = d.value("radius", 0.f);
        if (d.contains("box")) s.box = {d["box"].at(0).get<float>(), d["box"].at(1).get<float>()};
        s.direction = d.value("direction", s.direction);
        s.spread = d.value("spread", s.spread);
        s.gravity = d.value("gravity", 0.f);
        s.drag = std::max(0.f, d.value("drag", 0.f));
        if (d.contains("colors")) {
            s.colors.clear();
            for (const json& c : d["colors"]) s.colors.push_back(ReadColor(c.get<std::string>()));
            // Spawn picks a colour by index and needs at least one.
            if (s.colors.empty()) s.colors.push_back(Rgba::White());
        }
        s.sizeOverLife = Curve::Read(d, "sizeOverLife");
        s.alphaOverLife = Curve::Read(d, "alphaOverLife");
        s.worldSpace = d.value("space", "local") == "world";
        return s;
    }
};

Node* FindPath(Node& root, const std::string& path) { return path.empty() ? &root : root.Find(path); }

// The added slash keeps siblings apart: "fire/smoke" is under "fire", but "fire2" is not.
// Searching from position 0 tests for a prefix, not for a match further in.
bool IsUnder(const std::string& path, const std::string& under) {
    return under.empty() || path == under || path.rfind(under + "/", 0) == 0;
}

}  // namespace

// One node's emitter: its settings, its particles and the nodes that show them.
class ParticleEmitter {
public:
    // Creates the full set of views up front, hidden, one for each particle slot. A slot keeps its
    // view for good, and Spawn merely wakes a free slot.
    ParticleEmitter(Node& node, EmitterSettings settings, Random& random)
        : _node(node.Handle()), _settings(std::move(settings)), _random(random) {
        _particles.reserve(static_cast<size_t>(_settings.max));
        for (int i = 0; i < _settings.max; ++i) {
            Node& view = node.AddChild("Particle");
            view.SetActive(false);
            Sprite& sprite = view.AddSprite();
            sprite.SetFrame(_settings.frame);
            sprite.raycastTarget = false;
            Particle p;
            p.view = &view;
            _particles.push_back(p);
        }
    }

    const EmitterSettings& Settings() const { return _settings; }
    void SetRate(float rate) { _settings.rate = std::max(0.f, rate); }
    // Replaces the drawn colours of live particles too, from their next Show. The alpha curve
    // still applies on top.
    void SetColor(Rgba color) { _lifetimeColor = color; }
    bool Emitting() const { return _emitting; }
    int Alive() const { return _alive; }

    // Restarts the cycle without removing particles still alive from an earlier run.
    void Play() {
        _emitting = true;
        _time = 0;
        _nextBurst = 0;
        _rateCarry = 0;
        // Bursts at time 0 appear at once, without waiting for the next Advance.
        EmitBurstsUpTo(0);
    }

    void Stop() { _emitting = false; }

    void Clear() {
        // The views are children of the node and went with it, so their pointers must not be
        // followed.
        if (!_node) return;
        for (Particle& p : _particles) {
            p.alive = false;
            p.view->SetActive(false);
        }
        _alive = 0;
    }

    void Advance(float dt) {
        Node* node = _node.Get();
        if (!node) {
            _emitting = false;
            _alive = 0;
            return;
        }
        // Emission comes before the movement, so particles spawned here are already aged and moved
        // by dt in this frame.
        if (_emitting) Emit(dt);
        Affine toLocal;
        // The inverse is the same for all particles of this frame, so it is worked out once, and
        // not at all for local ones.
        if (_settings.worldSpace && _alive > 0) toLocal = node->WorldMatrix().Inverse();
        for (Particle& p : _particles) {
            if (!p.alive) continue;
            p.age += dt;
            // Expired particles leave before Show, which keeps age / life below 1 there.
            if (p.age >= p.life) {
                p.alive = false;
                p.view->SetActive(false);
                --_alive;
                continue;
            }
            p.velocity.y += _settings.gravity * dt;
            // Exponential decay makes the slowdown independent of the frame rate: two half steps
            // multiply to the same factor as one whole step. A drag of 2 over 0.5 s leaves about
            // 37% of the velocity.
            if (_settings.drag > 0) p.velocity = p.velocity * std::exp(-_settings.drag * dt);
            p.position = p.position + p.velocity * dt;
            p.angle += p.spin * dt;
            Show(p, toLocal);
        }
    }

private:
    struct Particle {
        Node* view = nullptr;  // a child of the emitter's node, alive as long as it is
        bool alive = false;
        float age = 0, life = 1;
        Vec2 position, velocity;  // local units, or the root's units for world particles
        float angle = 0, spin = 0, size = 1;
        Rgba color;
    };

    // Splits a frame at the cycle ends, so that a long frame loses no emission. With a looping
    // duration of 1, a time of 0.9 and dt of 0.3, the first pass covers 0.9 to 1.0 and the second
    // 0 to 0.2.
    void Emit(float dt) {
        float previous = _time;
        _time += dt;
        for (;;) {
            // Capping at the duration means a burst set later than the duration does not fire.
            float cycleEnd = std::min(_time, _settings.duration);
            EmitBurstsUpTo(cycleEnd);
            if (_settings.rate > 0) {
                // The fraction carries over between frames. At 20 per second and 0.016 s a frame
                // adds 0.32, so the fourth frame reaches 1.28, spawns one and keeps 0.28.
                _rateCarry += _settings.rate * (cycleEnd - previous);
                while (_rateCarry >= 1.f) {
                    _rateCarry -= 1.f;
                    Spawn();
                }
            }
            if (_time < _settings.duration) return;
            // A looping emitter with zero duration must end here as well: subtracting zero would
            // never leave the loop.
            if (!_settings.loop || _settings.duration <= 0) {
                _emitting = false;
                return;
            }
            _time -= _settings.duration;
            previous = 0;
            _nextBurst = 0;
            EmitBurstsUpTo(0);
        }
    }

    // _nextBurst moves past each burst fired, so none repeats until Play or a new cycle sets it
    // back to 0.
    void EmitBurstsUpTo(float time) {
        while (_nextBurst < _settings.bursts.size() && _settings.bursts[_nextBurst].time <= time) {
            for (int i = 0; i < _settings.bursts[_nextBurst].count; ++i) Spawn();
            ++_nextBurst;
        }
    }

    void Spawn() {
        Node* node = _node.Get();
        if (!node) return;
        auto free = std::find_if(_particles.begin(), _particles.end(), [](const Particle& p) { return !p.alive; });
        // With all slots in use the particle is dropped, not postponed; the caller has already
        // counted it as emitted.
        if (free == _particles.end()) return;
        Particle& p = *free;
        const EmitterSettings& s = _settings;
        Vec2 start{0, 0};
        // A radius takes precedence over a box; with neither, particles start at the node's
        // origin.
        if (s.radius > 0) {
            // The square root spreads the points evenly over the disc. A value of 0.25 gives half
            // the radius, which encloses a quarter of the area; without the root they would crowd
            // the centre.
            float r = s.radius * std::sqrt(_random.Value()), a = _random.Range(0.f, 2 * std::numbers::pi_v<float>);
            start = {r * std::cos(a), r * std::sin(a)};
        } else if (s.box.x > 0 || s.box.y > 0) {
            start = {_random.Range(-s.box.x / 2, s.box.x / 2), _random.Range(-s.box.y / 2, s.box.y / 2)};
        }
        float degrees = s.direction + (s.spread > 0 ? _random.Range(-s.spread / 2, s.spread / 2) : 0.f);
        float radians = degrees * std::numbers::pi_v<float> / 180.f;
        float speed = s.speed.Draw(_random);
        Vec2 velocity{std::cos(radians) * speed, std::sin(radians) * speed};
        if (s.worldSpace) {
            Affine toWorld = node->WorldMatrix();
            Vec2 origin = toWorld.Apply({0, 0});
            start = toWorld.Apply(start);
            // A velocity must turn and scale with the node but not shift with it. If the node is
            // merely moved by (100, 0), the velocity (0, 5) maps to (100, 5), and taking off the
            // origin (100, 0) restores (0, 5).
            velocity = toWorld.Apply(velocity) - origin;
        }
        p.alive = true;
        p.age = 0;
        // The lower bound keeps Show from dividing by zero.
        p.life = std::max(1e-3f, s.lifetime.Draw(_random));
        p.position = start;
        p.velocity = velocity;
        p.angle = s.rotation.Draw(_random);
        p.spin = s.spin.Draw(_random);
        // Three grades allow four sizes: a span of 10 to 40 gives 10, 20, 30 or 40.
        p.size = Lerp(s.size.min, s.size.max, std::round(_random.Value() * kSizeGrades) / kSizeGrades);
        p.color = s.colors[static_cast<size_t>(_random.Range(0, static_cast<int>(s.colors.size())))];
        ++_alive;
        p.view->SetActive(true);
        // The view still has the look of its last particle, so it is set up right away.
        Show(p, s.worldSpace ? node->WorldMatrix().Inverse() : Affine{});
    }

    void Show(Particle& p, const Affine& toLocal) {
        float t = p.age / p.life;
        float size = std::max(0.f, p.size * Stepped(_settings.sizeOverLife.At(t)));
        // The view moves with the emitter's node, so a world particle is converted back to local
        // units on each Show to stay where it is. Its angle and size are not converted and still
        // follow the node.
        Vec2 at = _settings.worldSpace ? toLocal.Apply(p.position) : p.position;
        p.view->SetPosition({at.x, at.y, 0});
        p.view->SetRotation({p.view->Rotation().x, p.view->Rotation().y, p.angle});
        Sprite& sprite = *p.view->GetSprite();
        // The size is the width, and the height follows the picture: a 64 by 32 frame at size 10
        // shows as 10 by 5.
        sprite.SetSize({size, size * AspectOf(sprite.Frame())});
        Rgba c = _lifetimeColor ? *_lifetimeColor : p.color;
        c.a *= std::clamp(Stepped(_settings.alphaOverLife.At(t)), 0.f, 1.f);
        sprite.SetColor(c);
    }

    // A frame without an area counts as square, which also avoids a division by zero.
    static float AspectOf(const SpriteFrame& f) {
        return f.rect.w > 0 && f.rect.h > 0 ? static_cast<float>(f.rect.h) / static_cast<float>(f.rect.w) : 1.f;
    }

    NodeHandle _node;
    EmitterSettings _settings;
    Random& _random;
    std::vector<Particle> _particles;
    std::optional<Rgba> _lifetimeColor;
    bool _emitting = false;
    float _time = 0;
    size_t _nextBurst = 0;
    float _rateCarry = 0;
    int _alive = 0;
};

ParticleSystem::ParticleSystem(Node& root, const json& list, AssetLoader& assets, FrameScheduler& scheduler,
                               Random& random, const std::string& under)
    : _root(root.Handle()), _scheduler(scheduler) {
    // A template without particle data gives a valid effect with no emitters.
    if (list.is_null()) return;
    if (!list.is_array()) throw AssetError("\"particles\" must be a list of emitters");
    for (const json& d : list) {
        std::string path = d.value("node", "");
        // Paths start at the root even when `under` narrows the list. Entries outside it are
        // skipped before the lookup, so their nodes may be missing.
        if (!IsUnder(path, under)) continue;
        Node* node = FindPath(root, path);
        if (!node) throw AssetError("particle emitter on missing node \"" + path + "\"");
        _emitters.push_back(std::make_unique<ParticleEmitter>(*node, EmitterSettings::Read(d, assets), random));
    }
}

std::unique_ptr<ParticleSystem> ParticleSystem::Instantiate(const std::string& key, Node& parent, AssetLoader& assets,
                                                            FrameScheduler& scheduler, Random& random) {
    // The new root belongs to the parent's tree; the effect keeps a handle and can outlive it.
    Node& root = parent.AddChild(assets.Instantiate(key));
    return std::make_unique<ParticleSystem>(root, assets.TemplateData(key, "particles"), assets, scheduler, random);
}

ParticleSystem::~ParticleSystem() {
    // The action captures this object, so it must not stay with the scheduler after it.
    if (_scheduled) _scheduler.RemoveAction(_action);
}

void ParticleSystem::Play() {
    for (auto& e : _emitters) e->Play();
    Schedule();
}

void ParticleSystem::Stop() {
    for (auto& e : _emitters) e->Stop();
}

void ParticleSystem::Clear() {
    for (auto& e : _emitters) e->Clear();
}

bool ParticleSystem::IsEmitting() const {
    return std::any_of(_emitters.begin(), _emitters.end(), [](const auto& e) { return e->Emitting(); });
}

// Stays true after Stop until the last particle has expired.
bool ParticleSystem::IsAlive() const { return IsEmitting() || AliveCount() > 0; }

int ParticleSystem::AliveCount() const {
    int n = 0;
    for (const auto& e : _emitters) n += e->Alive();
    return n;
}

// The first emitter in the list speaks for the whole effect here, as it does for StartLifetime and
// EmissionRate.
float ParticleSystem::Duration() const { return _emitters.empty() ? 0.f : _emitters.front()->Settings().duration; }

float ParticleSystem::StartLifetime() const {
    return _emitters.empty() ? 0.f : _emitters.front()->Settings().lifetime.max;
}

void ParticleSystem::SetColor(Rgba color) {
    for (auto& e : _emitters) e->SetColor(color);
}

float ParticleSystem::EmissionRate() const { return _emitters.empty() ? 0.f : _emitters.front()->Settings().rate; }

void ParticleSystem::SetEmissionRate(float perSecond) {
    // Other emitters keep their own rates.
    if (!_emitters.empty()) _emitters.front()->SetRate(perSecond);
}

void ParticleSystem::Schedule() {
    // Playing again while active must not register a second action, which would advance the
    // particles twice a frame.
    if (_scheduled) return;
    _scheduled = true;
    _action = _scheduler.AddAction(kParticleOrder, [this] { Advance(); });
}

void ParticleSystem::Advance() {
    const float dt = static_cast<float>(_scheduler.Clock().FrameTime());
    for (auto& e : _emitters) e->Advance(dt);
    // A looping effect stays registered until it is stopped and its particles are gone, or its
    // root is destroyed. A later Play registers it afresh.
    if (IsAlive() && _root) return;
    _scheduler.RemoveAction(_action);
    _scheduled = false;
}

}  // namespace pm
