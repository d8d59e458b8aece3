#pragma once
// The node pool: pooled tile views of the template "Game/Node" and, next to them, the board's cell records.
#include "engine/assets/AssetLoader.h"
#include "engine/assets/NodePool.h"
#include "engine/core/EventBus.h"
#include "engine/core/Random.h"
#include "engine/platform/SceneRoots.h"
#include "engine/tween/Tweener.h"
#include "game/board/INode.h"
#include "game/board/NodeView.h"
#include "game/shell/Events.h"
#include "game/ui/ITheme.h"

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace pm {

class NodeController final : public INode {
public:
    using Dependencies = std::tuple<AssetLoader, SceneRoots, EventBus, Tweener, Random, ITheme>;
    static constexpr const char* kTemplate = "Game/Node";
    static constexpr const char* kContainer = "[Node]";

    NodeController(AssetLoader& vfs, SceneRoots& roots, EventBus& bus, Tweener& tweener, Random& random,
                   ITheme& theme);
    ~NodeController() override;
    NodeController(const NodeController&) = delete;
    NodeController& operator=(const NodeController&) = delete;

    bool Equal(int x, int y, int value) override;
    // True when the cell holds a live view (the name says the opposite; nothing in the game asks).
    bool IsEmpty(Crood crood) override;
    NodeView* GetNode(Crood crood) override;
    NodeView* GetNode(int x, int y) override;
    void SetNode(Crood crood, NodeView& node) override;
    void SetNode(int x, int y, NodeView& node) override;
    int GetValue(Crood crood) override;
    int GetValue(int x, int y) override;
    NodeData GetNodeData(int x, int y) override;
    void SwapNode(int oldX, int oldY, int newX, int newY) override;
    void SetValue(Crood crood, int p, ENodeState nodeState) override;
    void SetValue(int x, int y, int p, ENodeState nodeState) override;
    void AddValue(int x, int y, int p) override;

    Task<void> PreLoad(int preloadCount, int threshold, int x, int y) override;
    NodeView* RentNode(NodeDb value, int x, int y, Vec2 pos) override;
    NodeView* SimpleRentNode(int p, int x, int y, Vec2 pos) override;
    void ReturnNode(int x, int y, NodeView& node) override;
    // Rewrites every record from the live views' cells; the kind travels with its tile.
    void ShuffleNode() override;
    void ResetNode(NodeDb value, int x, int y) override;
    std::vector<NodeView*> RandomNodes(int count) override;

    size_t LiveCount() const { return _nodes.size(); }

    void OnNodePPCorner(const U2GNodePPCorner& data);

private:
    NodeView& Rent();
    NodeData& Cell(int x, int y) { return _matrix[static_cast<size_t>(x)][static_cast<size_t>(y)]; }

    EventBus& _bus;
    Tweener& _tweener;
    Random& _random;
    ITheme& _theme;
    NodeHandle _parent;
    std::unique_ptr<NodePool> _pool;
    // Every view ever made, by its instance; they live as long as the pool.
    std::unordered_map<const Node*, std::unique_ptr<NodeView>> _views;
    std::map<int32_t, NodeView*> _nodes;
    std::vector<std::vector<NodeData>> _matrix;
};

}  // namespace pm
