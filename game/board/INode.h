#pragma once
// The node pool: the tile views on the board and, next to them, the cell records.
#include "engine/core/Math.h"
#include "engine/core/Task.h"
#include "game/board/NodeData.h"
#include "game/level/LevelData.h"
#include "game/shell/Crood.h"

#include <vector>

namespace pm {

class NodeView;

class INode {
public:
    virtual ~INode() = default;
    // Matrix side; cells are [x, y] and are not bounds-checked.
    virtual bool Equal(int x, int y, int value) = 0;
    virtual bool IsEmpty(Crood crood) = 0;
    virtual NodeView* GetNode(Crood crood) = 0;
    virtual NodeView* GetNode(int x, int y) = 0;
    virtual void SetNode(Crood crood, NodeView& node) = 0;
    virtual void SetNode(int x, int y, NodeView& node) = 0;
    virtual int GetValue(Crood crood) = 0;
    virtual int GetValue(int x, int y) = 0;
    virtual NodeData GetNodeData(int x, int y) = 0;
    virtual void SwapNode(int oldX, int oldY, int newX, int newY) = 0;
    virtual void SetValue(Crood crood, int p, ENodeState nodeState) = 0;
    virtual void SetValue(int x, int y, int p, ENodeState nodeState) = 0;
    virtual void AddValue(int x, int y, int p) = 0;
    // Pool side.
    virtual Task<void> PreLoad(int preloadCount, int threshold, int x, int y) = 0;
    virtual NodeView* RentNode(NodeDb value, int x, int y, Vec2 pos) = 0;
    virtual NodeView* SimpleRentNode(int p, int x, int y, Vec2 pos) = 0;
    virtual void ReturnNode(int x, int y, NodeView& node) = 0;
    virtual void ShuffleNode() = 0;
    virtual void ResetNode(NodeDb value, int x, int y) = 0;
    // Up to `count` distinct live views in random order; empty when there are none.
    virtual std::vector<NodeView*> RandomNodes(int count) = 0;
};

// The pool of connection lines between path cells.
class ILine {
public:
    virtual ~ILine() = default;
    virtual Task<void> PreLoad(int preloadCount, int threshold, int x, int y) = 0;
    virtual void RentLine(Vec3 start, Vec3 end, Rgba color) = 0;
    virtual void ReturnLine(Vec3 start, Vec3 end) = 0;
    virtual void ReturnAllLines() = 0;
};

}  // namespace pm
