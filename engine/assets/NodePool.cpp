/*
 * Recycles node trees by moving them between the holder and a renter's parent. PreLoad and Rent
 * both build through Create, which leaves a new tree inactive under the holder. Rent takes from
 * the back of the idle list, so the node returned last goes out first.
 */
#include "engine/assets/NodePool.h"

#include "engine/core/FrameScheduler.h"

#include <algorithm>

namespace pm {

NodePool::NodePool(AssetLoader& assets, std::string templateKey, Node& holder)
    : _assets(assets), _templateKey(std::move(templateKey)), _holder(holder) {}

Node& NodePool::Create() {
    Node& node = _holder.AddChild(_assets.Instantiate(_templateKey));
    node.SetActive(false);
    ++_created;
    return node;
}

Task<void> NodePool::PreLoad(int count, int perFrame) {
    co_await BindLifetime(_lifetime);
    perFrame = std::max(1, perFrame);
    for (int made = 0; made < count; ++made) {
        // With count 5 and perFrame 2 this waits before the third and fifth instance.
        if (made > 0 && made % perFrame == 0) co_await NextFrame();
        _idle.push_back(Create().Handle());
    }
}

Node& NodePool::Rent(Node& parent) {
    Node* node = nullptr;
    while (!node && !_idle.empty()) {
        node = _idle.back().Get();  // an idle node destroyed by someone else is simply dropped
        _idle.pop_back();
    }
    if (!node) node = &Create();
    if (node->Parent() != &parent) node->SetParent(parent);
    node->SetActive(true);
    return *node;
}

void NodePool::Return(Node& node) {
    node.SetActive(false);
    if (node.Parent() != &_holder) node.SetParent(_holder);
    NodeHandle h = node.Handle();
    // Listing a node twice would let two renters receive it.
    if (std::find(_idle.begin(), _idle.end(), h) == _idle.end()) _idle.push_back(h);
}

}  // namespace pm
