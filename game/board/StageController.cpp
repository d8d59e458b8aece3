/*
 * Runs the board's rules and tile operations over values and views that live in the node pool.
 * Init must come before any other call, because the pool, line, level and audio pointers stay null
 * until then and the board size stays zero. Init then hands this object to each move handler, and
 * those handlers drive the board through its interfaces. Reads go through the bounds-checked
 * GetValue and GetNode. Timed operations are coroutines bound to _lifetime, which change the
 * pool's value and animate the view as separate steps, so the order of those steps matters. Lock
 * and Unlock gate touch and HUD while moves run.
 */
#include "game/board/StageController.h"

#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "game/board/AdapScreenHelper.h"
#include "game/board/NodeView.h"
#include "game/moves/Handlers.h"
#include "game/persist/IGlobal.h"
#include "game/reward/IFxController.h"
#include "game/shell/GameConst.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pm {
namespace {

// The order matters: Walk follows neighbours in this sequence, and RandomValue returns the first
// one that qualifies.
constexpr Crood kDirections[] = {GameConst::UpCrood,      GameConst::DownCrood,    GameConst::LeftCrood,
                                 GameConst::RightCrood,   GameConst::RightUpCrood, GameConst::LeftUpCrood,
                                 GameConst::RightDownCrood, GameConst::LeftDownCrood};

constexpr Vec3 kShufflePunch{0, -0.16f, 0};

bool IsBall(ENodeState kind) { return kind == ENodeState::EPPBall || kind == ENodeState::EAMBall; }

// Truncation towards zero, as the hit test wants; positions beyond the int range hit nothing.
bool TruncateToCell(float v, int& cell) {
    const float scaled = v / GameConst::NodeWidth;
    // NaN and infinity fail the first test. The int maximum rounds up to 2^31 as a float, so >=
    // turns away every value whose cast to int would be undefined.
    if (!std::isfinite(scaled) || std::abs(scaled) >= static_cast<float>(std::numeric_limits<int>::max())) return false;
    cell = static_cast<int>(scaled);
    return true;
}

}  // namespace

StageController::StageController(ServiceRegistry& registry) : _registry(registry) {}

// ---- IStageLine

void StageController::Connected(Crood prev, Crood next, Rgba color) {
    _linePool->RentLine(GetNodePosition(prev), GetNodePosition(next), color);
}

// No handle is kept for a line. It is named by its two cell centres, computed exactly as in
// Connected, so pass the same pair of cells.
void StageController::Unconnected(Crood prev, Crood next) {
    _linePool->ReturnLine(GetNodePosition(prev), GetNodePosition(next));
}

void StageController::UnconnectedAll() { _linePool->ReturnAllLines(); }

// ---- IStageMatrix

std::optional<std::set<Crood>> StageController::GetHitCrood() {
    // Tries each cell as a start, row by row from y = 0, and returns the first non-empty group. A
    // group has at least two cells: the first step needs equal values or a ball, which also holds
    // backwards, so the neighbour's walk brings the start in. An empty optional therefore means
    // that no two neighbours can begin a connection.
    std::set<Crood> group;
    for (int y = 0; y < _row; ++y) {
        for (int x = 0; x < _column; ++x) {
            group.clear();
            Walk({x, y}, group);
            if (!group.empty()) return group;
        }
    }
    return std::nullopt;
}

// Depth-first search that does not insert its own starting cell. Each cell is inserted before the
// recursion into it, so no cell is entered twice and the depth is bounded by the number of cells.
void StageController::Walk(Crood from, std::set<Crood>& group) {
    for (Crood direction : kDirections) {
        const Crood next = from + direction;
        if (!IsValidCrood(next) || group.count(next)) continue;
        // The group's size stands in for the length of the path, so a step up to value + 1 is
        // accepted only once two cells are in. What the group ends up holding can thus depend on
        // the visiting order.
        if (!CanConnect(static_cast<int>(group.size()), from, next)) continue;
        group.insert(next);
        Walk(next, group);
    }
}

// Off the board reads as 0, the same as an empty cell, which is why CanConnect can skip its own
// bounds check.
int StageController::GetValue(Crood crood) { return IsValidCrood(crood) ? _nodePool->GetValue(crood) : 0; }

int StageController::GetValue(Vec2 pos) {
    const Crood crood = GetCrood(pos);
    return crood == GameConst::ErrorCrood ? 0 : GetValue(crood);
}

// Adds p to what is there and does not overwrite it: with p = 1 a 3 becomes a 4. Only the pool
// changes here; the views are animated by DoubleNode.
void StageController::SetAllValues(int p) {
    // Only cells holding a tile: an empty cell that gained a value would read as a tile with no view.
    for (int y = 0; y < _row; ++y)
        for (int x = 0; x < _column; ++x)
            if (_nodePool->GetValue(x, y) != 0) _nodePool->AddValue(x, y, p);
}

bool StageController::IsValidCrood(int x, int y) { return x >= 0 && x < _column && y >= 0 && y < _row; }

bool StageController::IsValidCrood(Crood crood) { return IsValidCrood(crood.x, crood.y); }

// Stricter than lying on the board: the point must also fall within the hit radius around a cell's
// centre.
bool StageController::IsValidPosition(Vec2 pos) { return GetCrood(pos) != GameConst::ErrorCrood; }

// Row-major index, also the layout of the saved board. With five columns {2, 3} gives 2 + 3 * 5 =
// 17, and GetCrood(17) returns {17 % 5, 17 / 5} = {2, 3}.
int StageController::GetMatrixIdx(int x, int y) { return x + y * _column; }

int StageController::GetMatrixIdx(Crood crood) { return GetMatrixIdx(crood.x, crood.y); }

// Needs a loaded board, since a column count of zero would divide by zero.
Crood StageController::GetCrood(int matrixIdx) { return {matrixIdx % _column, matrixIdx / _column}; }

// Finds the cell by truncation, then accepts the point only near the cell's centre, so the corners
// between tiles can belong to no cell. Failure at any step yields ErrorCrood.
Crood StageController::GetCrood(Vec2 pos) {
    int cx = 0, cy = 0;
    if (!TruncateToCell(pos.x, cx) || !TruncateToCell(pos.y, cy)) return GameConst::ErrorCrood;
    if (cx < 0 || cy < 0 || cx >= _column || cy >= _row) return GameConst::ErrorCrood;
    // Distance from the centre, measured in cells: at 2.5 cell widths cx is 2 and the x offset is
    // 0, at 2.9 it is -0.4. Truncation also puts slightly negative positions into cell 0, so for
    // them this radius test is the one that decides.
    const Vec2 offset{cx - pos.x / GameConst::NodeWidth + 0.5f, cy - pos.y / GameConst::NodeHeight + 0.5f};
    return offset.Length() <= GameConst::NodeR ? Crood{cx, cy} : GameConst::ErrorCrood;
}

// Goes by where the view stands right now, so a tile in the middle of a tween may give another
// cell than its X and Y, or ErrorCrood.
Crood StageController::GetCrood(const NodeView& node) { return GetCrood(node.Root().WorldPosition()); }

Vec3 StageController::GetNodePosition(Crood crood) { return GetNodePosition(crood.x, crood.y); }

// The centre of the cell. The board's corner lies at the world origin, an assumption GetCrood and
// GetView share.
Vec3 StageController::GetNodePosition(int x, int y) {
    return {x * GameConst::NodeWidth + GameConst::HalfNodeWidth, y * GameConst::NodeHeight + GameConst::HalfNodeHeight,
            GameConst::NodeDepth};
}

Vec3 StageController::GetNodePosition(const NodeView& node) {
    const Vec2 world = node.Root().WorldPosition();
    return {world.x, world.y, node.Root().Position().z};
}

// Listed row by row from y = 0; asking for 0 returns the cells that hold no value.
std::vector<Crood> StageController::GetCroodsByValue(int value) {
    std::vector<Crood> croods;
    for (int y = 0; y < _row; ++y)
        for (int x = 0; x < _column; ++x)
            if (_nodePool->GetValue(x, y) == value) croods.push_back({x, y});
    return croods;
}

// A cell without a view counts as ENormal, so it never gets the free matching of a ball.
ENodeState StageController::KindAt(Crood crood) {
    NodeView* node = GetNode(crood);
    return node ? node->NodeState : ENodeState::ENormal;
}

bool StageController::CanConnect(int connectCount, Crood start, Crood end) {
    const int vs = GetValue(start);
    const int ve = GetValue(end);
    if (vs == 0 || ve == 0) return false;
    const ENodeState ks = KindAt(start);
    const ENodeState ke = KindAt(end);
    // A ball matches any non-zero value. Otherwise equal values connect at any time, and a step up
    // by exactly one needs two cells already connected: 3 to 4 is refused at count 1, allowed at
    // count 2, and 4 to 3 is refused at any count.
    const bool values = IsBall(ks) || IsBall(ke) || vs == ve || (connectCount >= 2 && ve == vs + 1);
    if (!values) return false;
    const int dx = std::abs(start.x - end.x);
    const int dy = std::abs(start.y - end.y);
    // One step in any of the eight directions; the sum keeps a cell from connecting to itself.
    return dx <= 1 && dy <= 1 && (dx + dy) > 0;
}

// The search starts at 1, so the result is never above 1, and a cell holding 0 brings it down to
// 0.
int StageController::GetMinValue() {
    int min = 1;
    for (int y = 0; y < _row; ++y)
        for (int x = 0; x < _column; ++x) min = std::min(min, _nodePool->GetValue(x, y));
    return min;
}

// Never below 6: a board whose highest value is 4 gives 6, one with a 9 gives 9.
int StageController::GetMaxValue() {
    int max = 6;
    for (int y = 0; y < _row; ++y)
        for (int x = 0; x < _column; ++x) max = std::max(max, _nodePool->GetValue(x, y));
    return max;
}

void StageController::SaveMatrix() {
    // Built in full, empty cells included, because an entry's position in the list is the only
    // record of its cell.
    std::vector<NodeDb> data(static_cast<size_t>(_row * _column));
    for (int y = 0; y < _row; ++y) {
        for (int x = 0; x < _column; ++x) {
            const NodeData cell = _nodePool->GetNodeData(x, y);
            data[static_cast<size_t>(GetMatrixIdx(x, y))] = NodeDb{cell.P, static_cast<int32_t>(cell.NodeState)};
        }
    }
    _level->SaveMatrix(data);
}

// With noConnect set, copies the first neighbouring value inside the level's range, which gives
// the new tile a neighbour it can match. If no neighbour qualifies, or the flag is off, the level
// draws the value.
int StageController::RandomValue(int x, int y, bool noConnect) {
    if (noConnect) {
        for (Crood direction : kDirections) {
            const Crood neighbour = Crood{x, y} + direction;
            if (!IsValidCrood(neighbour)) continue;
            const int v = _nodePool->GetValue(neighbour);
            if (v >= _level->MinValue() && v <= _level->MaxValue()) return v;
        }
    }
    return _level->RanNodeGrade();
}

// ---- IStageNode

bool StageController::IsEmpty(Crood crood) { return IsValidCrood(crood) && _nodePool->IsEmpty(crood); }

NodeView* StageController::GetNode(Vec2 pos) { return GetNode(GetCrood(pos)); }

NodeView* StageController::GetNode(Crood crood) { return IsValidCrood(crood) ? _nodePool->GetNode(crood) : nullptr; }

NodeView* StageController::GetNode(int x, int y) { return GetNode(Crood{x, y}); }

// Two to the power of the view's exponent: P = 3 scores 8, P = 11 scores 2048. A cell without a
// view scores 0.
double StageController::GetScore(Crood crood) {
    NodeView* node = GetNode(crood);
    return node ? std::pow(2.0, node->P()) : 0.0;
}

Rgba StageController::GetColor(Crood crood) {
    NodeView* node = GetNode(crood);
    return node ? node->Color() : Rgba{0.5f, 0.5f, 0.5f, 1.f};
}

void StageController::SelectNode(Crood crood, int duration) {
    if (NodeView* node = GetNode(crood)) node->DoSelectTween(duration);
}

void StageController::UnselectNode(Crood crood, int duration) {
    if (NodeView* node = GetNode(crood)) node->DoUnselectTween(duration);
}

void StageController::MergeReturnNode(Crood crood, Vec3 targetPos, Vec3 targetScale, int duration) {
    MergeReturnSteps(crood, targetPos, targetScale, duration).Detach();
}

Task<void> StageController::MergeReturnSteps(Crood crood, Vec3 targetPos, Vec3 targetScale, int duration) {
    co_await BindLifetime(_lifetime);
    NodeView* node = GetNode(crood);
    if (!node) co_return;
    // Zeroed before the wait, so the rules already see an empty cell while the old view is still
    // moving. The view goes back to the pool only after its tween, as it is needed until then.
    _nodePool->SetValue(crood, 0, node->NodeState);
    co_await node->DoMergeReturnTween(targetPos, targetScale, duration);
    _nodePool->ReturnNode(crood.x, crood.y, *node);
}

NodeView* StageController::ShowMerged(int p, Crood crood) {
    NodeView* node = GetNode(crood);
    if (!node) return nullptr;
    // Read before Show, which is given the new kind for this same view.
    const ENodeState kind = MergeAfterState(node->NodeState);
    node->Show(kind, p, crood.x, crood.y);
    _nodePool->SetValue(crood, p, kind);
    return node;
}

// Looks the tile up after the delay, so it acts on whatever stands in the cell by then. The tween
// is started without being awaited and timed by the second delay: delay 100 and duration 200
// complete after 300.
Task<void> StageController::MergeNode(int p, Crood crood, Vec3 targetScale, int delay, int duration) {
    co_await BindLifetime(_lifetime);
    co_await Delay(delay);
    NodeView* node = ShowMerged(p, crood);
    if (!node) co_return;
    node->DoMergeTween(targetScale, duration);
    co_await Delay(duration);
}

// The target position and delay are ignored. Sound and effect wait for the tween to finish, and
// the view is returned last.
Task<void> StageController::MergeNodeOnMaxValue(int p, Vec3, Crood coord, int, int duration, int shakeTimes) {
    co_await BindLifetime(_lifetime);
    NodeView* node = ShowMerged(p, coord);
    if (!node) co_return;
    co_await node->DoMaxValueTween(static_cast<float>(duration), shakeTimes);
    _audio->Play2048Boom();
    if (_effect) _effect->PlayMaxValueEffect(GetNodePosition(coord));
    _nodePool->ReturnNode(coord.x, coord.y, *node);
}

Task<void> StageController::CrashNode(Crood coord, int scaleDuration) {
    co_await BindLifetime(_lifetime);
    NodeView* node = GetNode(coord);
    if (!node) co_return;
    // Detached so that the effect plays alongside the shrinking tile; the colour is read while the
    // view is still rented.
    if (_effect) _effect->PlayMergeEffect(GetNodePosition(coord), node->Color()).Detach();
    co_await node->DoCrashTween({0, 0, 0}, scaleDuration);
    _nodePool->ReturnNode(coord.x, coord.y, *node);
}

void StageController::FilterReturnNode(Crood crood, Vec3 targetScale, int duration) {
    FilterReturnSteps(crood, targetScale, duration).Detach();
}

Task<void> StageController::FilterReturnSteps(Crood crood, Vec3 targetScale, int duration) {
    co_await BindLifetime(_lifetime);
    NodeView* node = GetNode(crood);
    if (!node) co_return;
    // Same order as in MergeReturnSteps: value first, then the tween, then the view's return.
    _nodePool->SetValue(crood, 0, node->NodeState);
    co_await node->DoFilterReturnTween(targetScale, duration);
    _nodePool->ReturnNode(crood.x, crood.y, *node);
}

void StageController::DoubleNode(int p, Vec3 targetRotation, int duration) {
    for (int y = 0; y < _row; ++y)
        for (int x = 0; x < _column; ++x)
            if (NodeView* node = GetNode(x, y)) node->DoDoubleTween(p, targetRotation, duration);
}

// Moves only the view and its own coordinates; the pool keeps its arrangement, unlike in
// FallMoveNode. The tile is looked up by its old cell, so make these calls before the pool's order
// changes.
void StageController::ShuffleMoveNode(int oldX, int oldY, int newX, int newY, int delay, int duration) {
    NodeView* node = GetNode(oldX, oldY);
    if (!node) return;
    node->X = newX;
    node->Y = newY;
    node->DoShuffleMoveTween(GetNodePosition(newX, newY), kShufflePunch, delay, duration);
}

void StageController::ShuffleNode() { _nodePool->ShuffleNode(); }

void StageController::FallMoveNode(int oldX, int oldY, int newX, int newY, int duration) {
    NodeView* node = GetNode(oldX, oldY);
    if (!node) return;
    // Follows the lookup, since after the swap the old cell no longer leads to this tile. Later
    // falls then read the new arrangement at once.
    _nodePool->SwapNode(oldX, oldY, newX, newY);
    node->X = newX;
    node->Y = newY;
    node->DoFallMoveTween(GetNodePosition(newX, newY), duration);
}

NodeView* StageController::SimpleRentNode(int p, int x, int y) {
    _nodePool->SetValue(x, y, p, ENodeState::ENormal);
    return _nodePool->SimpleRentNode(p, x, y, GetNodePosition(x, y).XY());
}

void StageController::FallRentNode(ENodeState state, int p, int x, int y, Vec3 targetPos, int duration) {
    NodeView* node = SimpleRentNode(p, x, y);
    if (!node) return;
    // SimpleRentNode has set up a plain tile, so the real kind must be written to both view and
    // pool, or the two would disagree.
    node->Show(state, p, x, y);
    _nodePool->SetValue(x, y, p, state);
    node->DoFallRentTween(targetPos, duration);
}

void StageController::HitNode(Crood crood, Vec3 targetScale, int duration) {
    if (NodeView* node = GetNode(crood)) node->DoHitTween(targetScale, duration);
}

void StageController::UnHitNode(Crood crood) {
    if (NodeView* node = GetNode(crood)) node->DoUnHitTween();
}

// An EAMBall keeps its kind, so it still connects to any value after a merge.
ENodeState StageController::MergeAfterState(ENodeState nodeState) {
    return nodeState == ENodeState::EPPBall ? ENodeState::ENormal : nodeState;
}

// ---- IStage

void StageController::Init() {
    // The pool and level come first because LoadData below uses both.
    _nodePool = &_registry.Get<INode>();
    _linePool = &_registry.Get<ILine>();
    _audioPool = &_registry.Get<IAudio>();
    // Looked up once: a HUD or effect service bound after Init is not picked up, and the pointer
    // stays null.
    _gameUI = _registry.TryGet<IGameUI>();
    _effect = _registry.TryGet<IEffect>();
    _level = &_registry.Get<ILevel>();

    // Sets _row and _column, which GetView needs for the bounds given to camera and resolution.
    LoadData(AdapScreenHelper::Row(), GameConst::Column, _level->GetData());

    const Bounds view = GetView();
    _registry.Get<ICamera>().Init(view);
    _resolution = &_registry.Get<IResolution>();
    _resolution->Init(Row(), Column(), view);

    _touch = &_registry.Get<ITouch>();
    _command = &_registry.Get<ICommand>();
    _audio = &_registry.Get<IAudio>();

    BaseHandler* handlers[] = {&_registry.Get<TouchHandler>(),   &_registry.Get<ConnectHandler>(),
                               &_registry.Get<MergeHandler>(),   &_registry.Get<FallHandler>(),
                               &_registry.Get<ShuffleHandler>(), &_registry.Get<FilterHandler>(),
                               &_registry.Get<DoubleHandler>(),  &_registry.Get<CrashHandler>(),
                               &_registry.Get<HitHandler>(),     &_registry.Get<PostHandler>()};
    // This object is passed four times, once for each interface it implements.
    for (BaseHandler* handler : handlers) handler->Init(*this, *this, *this, *this, *_command, *_audio);

    _registry.Get<PostHandler>().Setup(*_level, _registry.Get<IGlobal>(), _registry.TryGet<IFxController>(),
                                      _registry.TryGet<IEffect>());

    _audioPool->PlayGameEntry();
}

void StageController::LoadData(int row, int column, const std::vector<NodeDb>& data) {
    _row = row;
    _column = column;
    for (int y = 0; y < row; ++y) {
        for (int x = 0; x < column; ++x) {
            // Same row-major layout as SaveMatrix writes: with five columns, cell (1, 2) reads
            // entry 11.
            const size_t index = static_cast<size_t>(x + y * column);
            // A board saved for fewer rows leaves the missing cells empty.
            if (index >= data.size() || data[index].P <= 0) continue;
            _nodePool->RentNode(data[index], x, y, GetNodePosition(x, y).XY());
        }
    }
}

// Only queues the command and clicks; nothing on the board moves within this call.
void StageController::UseShuffleProp() {
    _command->AddShuffleCommand();
    _audio->PlayUIClick();
}

void StageController::UseFilterProp() { Log::Error("道具代码已经注释"); }

void StageController::UseDoubleProp() {
    _command->AddDoubleCommand();
    _audio->PlayUIClick();
}

void StageController::UseMultipleProp() {
    // Passing true skips the level condition, so the multiplier goes up whatever the level.
    _level->LevelUpMultiple(true);
    _audio->PlayUIClick();
}

void StageController::UseCrashProp(Crood coord) {
    _command->AddCrashNodeCommand(coord);
    _audio->PlayUIClick();
}

// Locks are counted, so overlapping moves can each hold the board. Touch and HUD are told only
// when Acquire returns true, not on every call, and each Lock needs its own Unlock.
void StageController::Lock() {
    if (!_locks.Acquire()) return;
    _touch->Lock();
    if (_gameUI) _gameUI->Lock();
}

void StageController::Unlock() {
    // A surplus Unlock is logged and dropped before it reaches the count.
    if (_locks.Holders() == 0) {
        Log::Error("StageController.Unlock: the board is not locked");
        return;
    }
    if (!_locks.Release()) return;
    _touch->Unlock();
    if (_gameUI) _gameUI->Unlock();
}

void StageController::ShowPreview(Crood crood, int count) {
    // Longer paths raise the preview more: up to 3 cells add 1, 4 to 7 add 2, 8 or more add 3. A
    // tile of value 3 with 5 connected previews 5.
    const int step = count < 4 ? 1 : count < 8 ? 2 : 3;
    if (_gameUI) _gameUI->ShowPreview(GetValue(crood) + step);
}

void StageController::HidePreview() {
    if (_gameUI) _gameUI->HidePreview();
}

// Works on the current board size and resets cells in place; unlike Init it does not read the row
// count again.
void StageController::Reset() {
    const std::vector<NodeDb> data = _level->GetData();
    for (int y = 0; y < _row; ++y) {
        for (int x = 0; x < _column; ++x) {
            const size_t index = static_cast<size_t>(GetMatrixIdx(x, y));
            if (index < data.size() && data[index].P > 0) _nodePool->ResetNode(data[index], x, y);
        }
    }
}

Bounds StageController::GetView() {
    // The centre is half the board's size because its corner is at the origin; OutSpace widens the
    // extent beyond the tiles.
    const float width = _column * GameConst::NodeWidth;
    const float height = _row * GameConst::NodeHeight;
    return Bounds{{width / 2, height / 2, 0}, {width + GameConst::OutSpace, height + GameConst::OutSpace, 0}};
}

}  // namespace pm
