#pragma once
// A pool of node trees built from one template; idle ones wait, inactive, under the pool's own node.
#include "engine/assets/AssetLoader.h"

#include <string>
#include <vector>

namespace pm {

class NodePool {
public:
    // Idle instances are kept under `holder`, which the pool does not own.
    NodePool(AssetLoader& assets, std::string templateKey, Node& holder);

    // Builds `count` instances ahead of need, at most `perFrame` of them in one frame.
    Task<void> PreLoad(int count, int perFrame);
    // An active instance under `parent`: an idle one when there is one, else a new one.
    Node& Rent(Node& parent);
    // Puts the instance back under the holder, inactive, ready for the next Rent.
    void Return(Node& node);
    size_t IdleCount() const { return _idle.size(); }
    size_t CreatedCount() const { return _created; }

private:
    Node& Create();

    Lifetime _lifetime;
    AssetLoader& _assets;
    std::string _templateKey;
    Node& _holder;
    std::vector<NodeHandle> _idle;
    size_t _created = 0;
};

}  // namespace pm
