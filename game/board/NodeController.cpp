/*
 * Keeps the board in two linked structures: a matrix of cell records and a map of live tile views
 * keyed by instance id. A cell finds its view only through the id in its record, so renting writes
 * both and returning clears both. Value, kind and swap edits touch just the record; moving or
 * redrawing the view is a separate step. PreLoad must size the matrix before a cell is read or
 * written, because cell access has no range check.
 */
#include "game/board/NodeController.h"

#include <algorithm>
#include <utility>

namespace pm {
namespace {

// Saved kinds come from the store; a number that names no kind shows a plain tile.
ENodeState ToNodeState(int32_t saved) {
    // Only the three special kinds are listed: a saved 0 and an unknown 7 both take the default
    // branch and become ENormal.
    switch (saved) {
        case static_cast<int32_t>(ENodeState::EPPCorner):
        case static_cast<int32_t>(ENodeState::EPPBall):
        case static_cast<int32_t>(ENodeState::EAMBall):
            return static_cast<ENodeState>(saved);
        default:
            return ENodeState::ENormal;
    }
}

void Place(NodeView& view, Vec2 pos) { view.Root().SetPosition({pos.x, pos.y, 10.f}); }

}  // namespace

NodeController::NodeController(AssetLoader& vfs, SceneRoots& roots, EventBus& bus, Tweener& tweener,
                               Random& random, ITheme& theme)
    : _bus(bus), _tweener(tweener), _random(random), _theme(theme) {
    Node& parent = roots.world.AddChild(kContainer);
    _parent = parent.Handle();
    _pool = std::make_unique<NodePool>(vfs, kTemplate, parent);
    _bus.Register(U2GNodePPCorner::kEventName, EventBus::kDefaultGroup, this, &NodeController::OnNodePPCorner);
}

NodeController::~NodeController() {
    // Unsubscribe first, so that no corner event reaches the handler while the members it uses are
    // torn down.
    _bus.Remove(U2GNodePPCorner::kEventName, EventBus::kDefaultGroup, this, &NodeController::OnNodePPCorner);
    _nodes.clear();
    _pool.reset();
    _views.clear();
    if (Node* parent = _parent.Get()) parent->Destroy();
}

bool NodeController::Equal(int x, int y, int value) { return Cell(x, y).P == value; }

bool NodeController::IsEmpty(Crood crood) { return _nodes.count(Cell(crood.x, crood.y).InstanceID) > 0; }

NodeView* NodeController::GetNode(Crood crood) { return GetNode(crood.x, crood.y); }

NodeView* NodeController::GetNode(int x, int y) {
    // An empty cell holds id 0, and view ids start at 1, so the lookup misses and gives null. It
    // also misses for the id of a view that has been returned, since returning erases it from the
    // map.
    auto it = _nodes.find(Cell(x, y).InstanceID);
    return it == _nodes.end() ? nullptr : it->second;
}

void NodeController::SetNode(Crood crood, NodeView& node) { SetNode(crood.x, crood.y, node); }

void NodeController::SetNode(int x, int y, NodeView& node) {
    NodeData& cell = Cell(x, y);
    // Only value and identity come from the view; the kind already recorded in the cell stays.
    cell.P = node.P();
    cell.InstanceID = node.InstanceID();
}

int NodeController::GetValue(Crood crood) { return GetValue(crood.x, crood.y); }

int NodeController::GetValue(int x, int y) { return Cell(x, y).P; }

NodeData NodeController::GetNodeData(int x, int y) { return Cell(x, y); }

// Exchanges whole records, kind and id included. The views' own X and Y are left as they were, and
// ShuffleNode reads those.
void NodeController::SwapNode(int oldX, int oldY, int newX, int newY) { std::swap(Cell(oldX, oldY), Cell(newX, newY)); }

void NodeController::SetValue(Crood crood, int p, ENodeState nodeState) { SetValue(crood.x, crood.y, p, nodeState); }

void NodeController::SetValue(int x, int y, int p, ENodeState nodeState) {
    NodeData& cell = Cell(x, y);
    cell.P = p;
    cell.NodeState = nodeState;
}

void NodeController::AddValue(int x, int y, int p) { Cell(x, y).P += p; }

Task<void> NodeController::PreLoad(int preloadCount, int threshold, int x, int y) {
    // The outer index is x and the inner one y. Negative sizes become 0, and assigning afresh
    // resets each record to the empty default.
    _matrix.assign(static_cast<size_t>(std::max(0, x)), std::vector<NodeData>(static_cast<size_t>(std::max(0, y))));
    _nodes.clear();
    co_await _pool->PreLoad(preloadCount, threshold);
}

NodeView& NodeController::Rent() {
    Node& instance = _pool->Rent(*_parent.Get());
    // The pool hands out nodes it has used before, so a view is built once per node and found
    // again here. It therefore keeps the same instance id from one rent to the next.
    auto& slot = _views[&instance];
    if (!slot) slot = std::make_unique<NodeView>(instance, _theme, _tweener, _random);
    _nodes[slot->InstanceID()] = slot.get();
    return *slot;
}

NodeView* NodeController::RentNode(NodeDb value, int x, int y, Vec2 pos) {
    NodeView& view = Rent();
    const ENodeState kind = ToNodeState(value.ENodeState);
    Cell(x, y) = NodeData{value.P, kind, view.InstanceID()};
    view.Show(kind, value.P, x, y);
    Place(view, pos);
    return &view;
}

NodeView* NodeController::SimpleRentNode(int p, int x, int y, Vec2 pos) {
    NodeView& view = Rent();
    view.Show(ENodeState::ENormal, p, x, y);
    Cell(x, y) = NodeData{p, ENodeState::ENormal, view.InstanceID()};
    Place(view, pos);
    return &view;
}

void NodeController::ReturnNode(int x, int y, NodeView& node) {
    node.Root().SetPosition({0, 0, 0});
    // OnBeforeReturn resets position and rotation but not scale, so a tile returned after
    // shrinking would come back small without this.
    node.Root().SetScale({1, 1, 1});
    node.OnBeforeReturn();
    _pool->Return(node.Root());
    // Another tile may have moved into the cell meanwhile; its record is not this view's to clear.
    NodeData& cell = Cell(x, y);
    if (cell.InstanceID == node.InstanceID() || cell.InstanceID == 0) cell = NodeData{};
    _nodes.erase(node.InstanceID());
}

void NodeController::ShuffleNode() {
    // Relies on the caller having put the new cell into each view's X and Y. A cell that no live
    // view names is not rewritten.
    for (auto& [id, view] : _nodes) Cell(view->X, view->Y) = NodeData{view->P(), view->NodeState, id};
}

void NodeController::ResetNode(NodeDb value, int x, int y) {
    NodeView* view = GetNode(x, y);
    if (!view) return;
    SetValue(x, y, value.P, ToNodeState(value.ENodeState));
    view->DoResetTween(value.P);
}

std::vector<NodeView*> NodeController::RandomNodes(int count) {
    const int n = static_cast<int>(_nodes.size());
    // The cap also guarantees that the draw below ends: with 5 live tiles and a count of 8 it
    // picks all 5, in random order. Without it the retry loop would run forever once every index
    // was taken.
    count = std::min(count, n);
    if (count <= 0) return {};
    std::vector<int32_t> ids;
    ids.reserve(_nodes.size());
    for (const auto& entry : _nodes) ids.push_back(entry.first);
    std::vector<bool> chosen(ids.size(), false);
    std::vector<NodeView*> picked;
    picked.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        int index = _random.Range(0, n);
        while (chosen[static_cast<size_t>(index)]) index = _random.Range(0, n);
        chosen[static_cast<size_t>(index)] = true;
        picked.push_back(_nodes.at(ids[static_cast<size_t>(index)]));
    }
    return picked;
}

void NodeController::OnNodePPCorner(const U2GNodePPCorner& data) {
    const Crood c = data.LastNodeCoord;
    // The coordinate comes from an event, and Cell does not check its range. Negatives are tested
    // before the casts, which would turn them into huge unsigned numbers.
    if (c.x < 0 || c.y < 0 || static_cast<size_t>(c.x) >= _matrix.size() ||
        static_cast<size_t>(c.y) >= _matrix[static_cast<size_t>(c.x)].size())
        return;
    Cell(c.x, c.y).NodeState = ENodeState::EPPCorner;
    // The record is marked even if the cell has no live view; the badge needs one.
    if (NodeView* view = GetNode(c)) view->RefreshState(ENodeState::EPPCorner);
}

}  // namespace pm
