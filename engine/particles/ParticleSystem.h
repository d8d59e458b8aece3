#pragma once
// Particle effects on a node tree: emitters that burst or stream small sprites which fly, turn, shrink and fade.
//
// An effect is a template whose root carries a "particles" list; each entry puts an emitter on the node at its
// "node" path ("" is the root) and describes its particles in that node's units (world units in the world,
// reference pixels in the UI):
//   "sprite": {"key": "Sprites/spark"}    the picture of every particle
//   "duration" 1, "loop" false            seconds of one emission cycle; a loop repeats its bursts and rate
//   "max" 30                              particles alive at once; every one is made up front
//   "bursts": [{"time": 0, "count": 20}]  particles emitted at once at a time of the cycle
//   "rate" 0                              particles emitted per second while the cycle runs
//   "lifetime", "speed", "size", "rotation" (degrees), "spin" (degrees per second): [min, max] drawn per particle
//   "radius" 0 or "box" [w, h]            where particles start: inside a disc or a rectangle round the node
//   "direction" 90, "spread" 360          degrees of the start velocity (0 right, 90 up) and its spread
//   "gravity" 0, "drag" 0                 acceleration along y, and the share of speed lost per second
//   "colors": ["#RRGGBB", ...]            start colours, one drawn per particle
//   "sizeOverLife", "alphaOverLife": [[t, v], ...]  factors over the particle's life t in 0..1, straight between
//   "space": "local" or "world"           world particles stay where they were emitted when the node moves
// A playing system advances once per frame through the frame scheduler and stops advancing when it has
// nothing left to show.
#include "engine/assets/AssetLoader.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Random.h"
#include "engine/scene/Node.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace pm {

class ParticleEmitter;

class ParticleSystem {
public:
    // The emitters of `list` (a template's "particles") on the tree under `root`, limited to those on the node
    // at path `under` and below it.
    ParticleSystem(Node& root, const nlohmann::json& list, AssetLoader& assets, FrameScheduler& scheduler,
                   Random& random, const std::string& under = "");
    // A new instance of the effect template `key` under `parent`, with all of its emitters.
    static std::unique_ptr<ParticleSystem> Instantiate(const std::string& key, Node& parent, AssetLoader& assets,
                                                       FrameScheduler& scheduler, Random& random);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // The node the system was made on; null once it is destroyed.
    Node* Root() const { return _root.Get(); }

    // Starts every emitter's cycle from its beginning; particles still alive go on.
    void Play();
    // Ends emission; particles alive play out their lives.
    void Stop();
    // Removes every particle at once.
    void Clear();
    bool IsEmitting() const;
    // Emitting, or particles still alive.
    bool IsAlive() const;
    int AliveCount() const;

    // The first emitter's cycle and its longest particle life, in seconds; 0 without emitters.
    float Duration() const;
    float StartLifetime() const;
    // Every particle takes this colour over its whole life (its alpha over life still applies).
    void SetColor(Rgba color);
    // The first emitter's rate of particles per second.
    float EmissionRate() const;
    void SetEmissionRate(float perSecond);

private:
    void Advance();
    void Schedule();

    NodeHandle _root;
    FrameScheduler& _scheduler;
    std::vector<std::unique_ptr<ParticleEmitter>> _emitters;
    FrameScheduler::ActionId _action = 0;
    bool _scheduled = false;
};

}  // namespace pm
