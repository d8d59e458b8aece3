#pragma once
// The live record of one board cell, and the kinds of tile a cell can hold.
#include <cstdint>

namespace pm {

enum class ENodeState : int32_t { ENormal = 0, EPPCorner = 1, EPPBall = 2, EAMBall = 3 };

struct NodeData {
    int32_t P = 0;                               // value exponent; 0 when the cell is empty
    ENodeState NodeState = ENodeState::ENormal;  // kind of tile in the cell
    int32_t InstanceID = 0;                      // identity of the view in the cell; 0 when empty
};

}  // namespace pm
