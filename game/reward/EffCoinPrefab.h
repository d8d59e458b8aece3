#pragma once
// One flying reward coin: its picture for each flight kind, the trail behind it and the burst where it lands.
#include "engine/assets/AssetLoader.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace pm {

class EffCoinPrefab {
public:
    // A new coin from the template `key` under `parent`: its "Icon" shows the coin, its "Tran" and "Boom"
    // nodes carry the trail and the burst, and the template's "sprites" list names one picture per kind.
    EffCoinPrefab(const std::string& key, Node& parent, AssetLoader& assets, FrameScheduler& scheduler,
                  Random& random);

    Node* GetNode() const { return _node.Get(); }
    Node* Icon() const { return _icon.Get(); }

    void SetSprite(int index);
    // How long the landing burst's particles live, in seconds.
    float GetBoomDuration() const;
    // Trail emission off, or back to its rate from the template.
    void SetTranEmission(bool isStop);
    void PlayBoom();
    // Stops the burst; with `isChildren` the trail too, and clears both.
    void Stop(bool isChildren);

    std::vector<SpriteFrame> sprites;
    std::unique_ptr<ParticleSystem> Tran;
    std::unique_ptr<ParticleSystem> Boom;
    float EmissionNumInit = 10;

private:
    NodeHandle _node;
    NodeHandle _icon;
};

}  // namespace pm
