/*
 * Stands in for the board and its services so that move handlers can run against a small grid.
 * Merges, falls, shuffles and removals really change the fake board's cells, and each also logs
 * its arguments, so a test can compare both the outcome and the order of calls. Operations that
 * return a task wait with Delay and finish only as the test's frames advance. The smaller fakes
 * log calls and keep a few counters, while the spy forwards records to a real queue and remembers
 * some of them.
 */
#pragma once
// Test doubles for the move pipeline: a board over a value grid, and small recording services.
#include "engine/core/FrameScheduler.h"
#include "engine/core/Random.h"
#include "engine/scene/Node.h"
#include "engine/tween/Tweener.h"
#include "game/board/BoardLock.h"
#include "game/board/INode.h"
#include "game/board/IStage.h"
#include "game/board/NodeView.h"
#include "game/moves/ICommand.h"
#include "game/reward/IFxController.h"
#include "game/shell/GameConst.h"
#include "tests/support/GameFakes.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pm::test {

// The board's four faces over a grid of values and kinds; each occupied cell holds a real NodeView.
// Timed operations change the grid the way the board does and wait on the frame clock.
class FakeBoard final : public IStage, public IStageMatrix, public IStageNode, public IStageLine {
public:
    // The grid starts empty and is stored row by row from the bottom: with 5 columns, cell (2,1)
    // has index 2 + 1 × 5 = 7.
    FakeBoard(int column, int row, ITheme& theme, Tweener& tweener, Random& random)
        : _column(column), _row(row), _theme(theme), _tweener(tweener), _random(random), _cells(column * row) {}

    // Rows given top row first, as the board reads on screen; 0 leaves a cell empty.
    void Load(const std::vector<std::vector<int>>& topDown) {
        // Row 0 is the bottom one, so the input is read from its end: with 3 rows, y = 0 takes
        // topDown[2]. The input must cover the whole grid.
        for (int y = 0; y < _row; ++y)
            for (int x = 0; x < _column; ++x) Place(x, y, topDown[_row - 1 - y][x], ENodeState::ENormal);
    }
    // The inverse of Load, so a test can compare the result with a grid written in the same
    // layout.
    std::vector<std::vector<int>> Values() const {
        std::vector<std::vector<int>> out(_row, std::vector<int>(_column));
        for (int y = 0; y < _row; ++y)
            for (int x = 0; x < _column; ++x) out[_row - 1 - y][x] = CellAt(x, y).p;
        return out;
    }
    // Indexes the grid directly, so the cell must be on the board. GetValue is the lookup that
    // accepts any cell.
    int Value(int x, int y) const { return CellAt(x, y).p; }
    ENodeState Kind(int x, int y) const { return CellAt(x, y).kind; }
    void SetKind(Crood c, ENodeState kind) {
        CellAt(c.x, c.y).kind = kind;
        // The kind is held in both the cell and its view, and the two have to agree.
        if (auto& v = CellAt(c.x, c.y).view) v->NodeState = kind;
    }
    // The centre of a cell, with cells 1.8 apart: (2,1) gives x = 4.5 and y = 2.7. GetCrood turns
    // such a point back into its cell.
    static Vec3 At(Crood c) { return {c.x * 1.8f + 0.9f, c.y * 1.8f + 0.9f, 10}; }

    CallLog log;
    ICommand* command = nullptr;  // where the prop entry points queue, as the board's own do
    // The answer that GetHitCrood gives. The test chooses it; the grid is not searched.
    std::optional<std::set<Crood>> hit;
    int refillValue = 1;
    bool failMerge = false;
    bool failRefill = false;
    // A copy of the holder count, refreshed by Lock and Unlock, so a test can check that holds are
    // balanced.
    int lockDepth = 0;
    int saves = 0;

    // IStageLine
    void Connected(Crood a, Crood b, Rgba color) override {
        // GetColor puts value / 16 in the red channel, so this turns it back into the cell's
        // value: 5 becomes 0.3125 and is logged as r5.
        log.Add(fmt::format("Line({},{}>{},{} r{})", a.x, a.y, b.x, b.y, std::lround(color.r * 16)));
    }
    void Unconnected(Crood a, Crood b) override { log.Add(fmt::format("Unline({},{}>{},{})", a.x, a.y, b.x, b.y)); }
    void UnconnectedAll() override { log.Add("UnlineAll"); }

    // IStageMatrix
    std::optional<std::set<Crood>> GetHitCrood() override { return hit; }
    // A cell off the board reads as 0, the same as an empty one.
    int GetValue(Crood c) override { return IsValidCrood(c) ? CellAt(c.x, c.y).p : 0; }
    int GetValue(Vec2 pos) override { return GetValue(GetCrood(pos)); }
    // Adds p to each occupied cell and does not overwrite it: with p = 1 a 3 becomes 4. Empty
    // cells stay 0, since a value there would have no view.
    void SetAllValues(int p) override {
        for (auto& cell : _cells)
            if (cell.p > 0) cell.p += p;
    }
    bool IsValidCrood(int x, int y) override { return x >= 0 && x < _column && y >= 0 && y < _row; }
    bool IsValidCrood(Crood c) override { return IsValidCrood(c.x, c.y); }
    bool IsValidPosition(Vec2 pos) override { return GetCrood(pos) != GameConst::ErrorCrood; }
    int GetMatrixIdx(int x, int y) override { return x + y * _column; }
    int GetMatrixIdx(Crood c) override { return GetMatrixIdx(c.x, c.y); }
    // Undoes GetMatrixIdx: with 5 columns, index 7 gives 7 % 5 = 2 and 7 / 5 = 1.
    Crood GetCrood(int idx) override { return {idx % _column, idx / _column}; }
    Crood GetCrood(Vec2 pos) override {
        int cx = static_cast<int>(pos.x / 1.8f);
        int cy = static_cast<int>(pos.y / 1.8f);
        // The sign is tested apart because the cast rounds towards zero: x = -0.5 would otherwise
        // count as column 0.
        if (pos.x < 0 || pos.y < 0 || !IsValidCrood(cx, cy)) return GameConst::ErrorCrood;
        // Only a circle of half a cell around the centre counts as a touch. The point (0.1, 0.1)
        // is about 0.63 cells from the centre of (0,0), so it gives ErrorCrood and the corners
        // between tiles belong to no cell.
        Vec2 off{cx - pos.x / 1.8f + 0.5f, cy - pos.y / 1.8f + 0.5f};
        return off.Length() <= 0.5f ? Crood{cx, cy} : GameConst::ErrorCrood;
    }
    Crood GetCrood(const NodeView& node) override { return {node.X, node.Y}; }
    Vec3 GetNodePosition(Crood c) override { return At(c); }
    Vec3 GetNodePosition(int x, int y) override { return At({x, y}); }
    Vec3 GetNodePosition(const NodeView& node) override { return At({node.X, node.Y}); }
    std::vector<Crood> GetCroodsByValue(int value) override {
        std::vector<Crood> out;
        for (int y = 0; y < _row; ++y)
            for (int x = 0; x < _column; ++x)
                if (CellAt(x, y).p == value) out.push_back({x, y});
        return out;
    }
    bool CanConnect(int count, Crood s, Crood e) override {
        int vs = GetValue(s), ve = GetValue(e);
        // Empty cells never connect, not even to a ball. This also stops cells off the board
        // before the lambda below indexes the grid with them.
        if (vs == 0 || ve == 0) return false;
        auto ball = [this](Crood c) {
            auto k = CellAt(c.x, c.y).kind;
            return k == ENodeState::EPPBall || k == ENodeState::EAMBall;
        };
        // A ball joins anything. Otherwise the values must be equal, or the next one higher by
        // exactly one once count is at least 2: 3 to 4 fails at count 1 and passes at count 2,
        // while 4 to 3 fails at both.
        if (!(ball(s) || ball(e) || vs == ve || (count >= 2 && ve == vs + 1))) return false;
        int dx = std::abs(s.x - e.x), dy = std::abs(s.y - e.y);
        // All eight neighbours count. The sum test rules out joining a cell to itself.
        return dx <= 1 && dy <= 1 && dx + dy > 0;
    }
    int GetMinValue() override {
        int m = 1;
        for (auto& c : _cells)
            if (c.p > 0) m = std::min(m, c.p);
        return m;
    }
    int GetMaxValue() override {
        // The result is never below 6: a board whose highest value is 4 gives 6, and one with a 9
        // gives 9.
        int m = 6;
        for (auto& c : _cells) m = std::max(m, c.p);
        return m;
    }
    void SaveMatrix() override { ++saves; }
    int RandomValue(int x, int y, bool noConnect) override {
        // Logged before the failure below, so a refill that throws still shows in the log.
        log.Add(fmt::format("RandomValue({},{},{})", x, y, noConnect));
        if (failRefill) throw std::runtime_error("no value");
        return refillValue;
    }

    // IStageNode
    bool IsEmpty(Crood c) override { return IsValidCrood(c) && CellAt(c.x, c.y).view != nullptr; }
    NodeView* GetNode(Vec2 pos) override { return GetNode(GetCrood(pos)); }
    NodeView* GetNode(Crood c) override { return IsValidCrood(c) ? CellAt(c.x, c.y).view.get() : nullptr; }
    NodeView* GetNode(int x, int y) override { return GetNode(Crood{x, y}); }
    // Two to the power of the value, so a 4 scores 16.
    double GetScore(Crood c) override { return std::pow(2.0, CellAt(c.x, c.y).p); }
    Rgba GetColor(Crood c) override { return {GetValue(c) / 16.f, 0, 0, 1}; }
    void SelectNode(Crood c, int d) override { log.Add(fmt::format("Select({},{},{})", c.x, c.y, d)); }
    void UnselectNode(Crood c, int d) override { log.Add(fmt::format("Unselect({},{},{})", c.x, c.y, d)); }
    void MergeReturnNode(Crood c, Vec3 pos, Vec3 scale, int d) override {
        log.Add(fmt::format("MergeReturn({},{}>{},{} s{} {})", c.x, c.y, pos.x, pos.y, scale.x, d));
        // The cell is emptied at once. The duration is only logged, so code that needs the old
        // value has to read it before this call.
        Clear(c);
    }
    Task<void> MergeNode(int p, Crood c, Vec3 scale, int delay, int duration) override {
        log.Add(fmt::format("MergeNode({},{},{} s{} {},{})", p, c.x, c.y, scale.x, delay, duration));
        co_await Delay(delay);
        // Thrown after the delay but before the cell changes, so a failed merge leaves the old
        // value in place.
        if (failMerge) throw std::runtime_error("tile lost");
        // Looked up only after the wait, because ShuffleNode replaces the whole vector and an
        // earlier reference would dangle.
        auto& cell = CellAt(c.x, c.y);
        if (cell.kind == ENodeState::EPPBall) SetKind(c, ENodeState::ENormal);
        // The new value appears between the two waits: until the delay is over a reader still sees
        // the old one, and the task ends only after the duration.
        cell.p = p;
        co_await Delay(duration);
    }
    void FallRentNode(ENodeState state, int p, int x, int y, Vec3 punch, int d) override {
        log.Add(fmt::format("Rent({},{},{},{} s{} {})", static_cast<int>(state), p, x, y, punch.x, d));
        Place(x, y, p, state);
    }
    void FallMoveNode(int ox, int oy, int nx, int ny, int d) override {
        log.Add(fmt::format("FallMove({},{}>{},{} {})", ox, oy, nx, ny, d));
        // The swap moves the cell with its view and gives the source whatever the target held,
        // which is an empty cell when a tile falls into a gap. Only Y is updated, as a fall stays
        // within its column.
        std::swap(CellAt(ox, oy), CellAt(nx, ny));
        if (auto& v = CellAt(nx, ny).view) v->Y = ny;
    }
    void FilterReturnNode(Crood c, Vec3 scale, int d) override {
        log.Add(fmt::format("FilterReturn({},{} s{} {})", c.x, c.y, scale.x, d));
        Clear(c);
    }
    void DoubleNode(int p, Vec3 rot, int d) override {
        // Only logs; the cell values stay as they are.
        log.Add(fmt::format("DoubleNode({},{},{},{},{})", p, rot.x, rot.y, rot.z, d));
    }
    void ShuffleMoveNode(int ox, int oy, int nx, int ny, int delay, int d) override {
        log.Add(fmt::format("ShuffleMove({},{}>{},{} {},{})", ox, oy, nx, ny, delay, d));
        // Only the view's coordinates change here; the cell stays in its old slot until
        // ShuffleNode runs. The source must hold a node.
        auto& v = CellAt(ox, oy).view;
        v->X = nx;
        v->Y = ny;
    }
    void ShuffleNode() override {
        log.Add("ShuffleNode");
        // Cells go into a new grid because moving them in place would overwrite tiles that have
        // not moved yet, for example when two tiles trade places. Each view must have a target of
        // its own, or one tile replaces another.
        std::vector<Cell> next(_cells.size());
        for (auto& cell : _cells) {
            if (!cell.view) continue;
            int x = cell.view->X, y = cell.view->Y;
            next[x + y * _column] = std::move(cell);
        }
        _cells = std::move(next);
    }
    void HitNode(Crood c, Vec3 scale, int d) override {
        log.Add(fmt::format("Hit({},{} s{} {})", c.x, c.y, scale.x, d));
    }
    void UnHitNode(Crood c) override { log.Add(fmt::format("UnHit({},{})", c.x, c.y)); }
    Task<void> CrashNode(Crood c, int d) override {
        log.Add(fmt::format("Crash({},{} {})", c.x, c.y, d));
        co_await Delay(d);
        // The tile stays on the board until the wait is over, so a handler that does not await the
        // task still finds it there.
        Clear(c);
    }
    Task<void> MergeNodeOnMaxValue(int p, Vec3 pos, Crood c, int delay, int duration, int shakes) override {
        log.Add(fmt::format("MergeMax({},{},{}>{},{} {},{},{})", p, c.x, c.y, pos.x, pos.y, delay, duration, shakes));
        // Unlike MergeNode, the value is set at once. Only the duration is waited for, with the
        // delay just logged, and then the cell is emptied.
        CellAt(c.x, c.y).p = p;
        co_await Delay(duration);
        Clear(c);
    }

    // IStage
    int Row() const override { return _row; }
    int Column() const override { return _column; }
    void Init() override {}
    // The prop entry points that queue a record go through command, so a test must set it before
    // using them.
    void UseShuffleProp() override { command->AddShuffleCommand(); }
    void UseFilterProp() override {}
    void UseDoubleProp() override { command->AddDoubleCommand(); }
    void UseMultipleProp() override {}
    void UseCrashProp(Crood c) override {
        log.Add(fmt::format("UseCrashProp({},{})", c.x, c.y));
        // The crash is only queued here; the tile goes when the queue runs the record.
        command->AddCrashNodeCommand(c);
    }
    void Lock() override {
        _locks.Acquire();
        lockDepth = _locks.Holders();
    }
    void Unlock() override {
        // An Unlock too many throws instead of passing quietly, so a handler that releases twice
        // is noticed.
        if (lockDepth == 0) throw std::logic_error("Unlock without Lock");
        _locks.Release();
        lockDepth = _locks.Holders();
    }
    Task<void> WhenUnlocked() override { return _locks.WhenFree(); }
    bool Locked() const override { return _locks.Holders() > 0; }
    std::weak_ptr<const void> LockToken() const override { return _alive.Token(); }
    void ShowPreview(Crood c, int count) override { log.Add(fmt::format("Preview({},{},{})", c.x, c.y, count)); }
    void HidePreview() override { log.Add("HidePreview"); }
    void Reset() override {}
    Bounds GetView() override { return {}; }

private:
    // An empty cell has value 0 and no view. The view is built over root, so the two move together
    // as one cell.
    struct Cell {
        int p = 0;
        ENodeState kind = ENodeState::ENormal;
        std::unique_ptr<Node> root;
        std::unique_ptr<NodeView> view;
    };
    Cell& CellAt(int x, int y) { return _cells[x + y * _column]; }
    const Cell& CellAt(int x, int y) const { return _cells[x + y * _column]; }
    void Place(int x, int y, int p, ENodeState kind) {
        Cell& cell = CellAt(x, y);
        // Clears the old tile first, so placing 0 is the way to empty a cell.
        cell = Cell{};
        if (p <= 0) return;
        cell.p = p;
        cell.kind = kind;
        cell.root = std::make_unique<Node>("Node");
        cell.root->AddChild("Bkg").AddSprite();
        cell.root->AddChild("PPCorner");
        cell.root->AddChild("Light");
        cell.root->AddChild("Text").AddText();
        cell.view = std::make_unique<NodeView>(*cell.root, _theme, _tweener, _random);
        // The view's coordinates have to match its slot, since ShuffleNode and GetCrood take a
        // tile's place from them.
        cell.view->X = x;
        cell.view->Y = y;
        cell.view->NodeState = kind;
    }
    void Clear(Crood c) { CellAt(c.x, c.y) = Cell{}; }

    int _column;
    int _row;
    ITheme& _theme;
    Tweener& _tweener;
    Random& _random;
    std::vector<Cell> _cells;
    BoardLockCount _locks;
    Lifetime _alive;
};

// Logs the two sounds below; other calls fall to the base class.
class FakeAudio final : public NullAudio {
public:
    CallLog log;
    void PlayConnect(int count) override { log.Add(fmt::format("Connect({})", count)); }
    void PlayMerge(int count) override { log.Add(fmt::format("Merge({})", count)); }
};

class FakeLine final : public ILine {
public:
    CallLog log;
    // Finishes at once, so awaiting it takes no frame.
    Task<void> PreLoad(int, int, int, int) override { co_return; }
    void RentLine(Vec3 a, Vec3 b, Rgba) override { log.Add(fmt::format("RentLine({},{}>{},{})", a.x, a.y, b.x, b.y)); }
    void ReturnLine(Vec3, Vec3) override {}
    void ReturnAllLines() override {}
};

// Keeps plain counters that a test can set before a move and read after it. The calls do not
// affect one another: LevelUp leaves levelStep alone, so a handler has to clear the steps itself.
class FakeLevel final : public NullLevel {
public:
    CallLog log;
    int level = 1;
    int levelStep = 0;
    double score = 0;

    int Level() const override { return level; }
    int LevelStep() const override { return levelStep; }
    double Score() const override { return score; }
    void LevelUp() override {
        ++level;
        log.Add("LevelUp");
    }
    void AddLevelStep(int num) override {
        levelStep += num;
        log.Add(fmt::format("AddLevelStep({})", num));
    }
    void ClearLevelStep() override {
        levelStep = 0;
        log.Add("ClearLevelStep");
    }
    // Only logged; no multiplier is kept, so AddScore below adds the bare value.
    void LevelUpMultiple(bool force) override { log.Add(fmt::format("LevelUpMultiple({})", force)); }
    void AddScore(double value) override {
        score += value;
        log.Add(fmt::format("AddScore({})", value));
    }
};

class FakeFx final : public IFxController {
public:
    CallLog log;
    // A test sets this to false to run the path without reward effects.
    bool hasFx = true;
    bool HasFx() const override { return hasFx; }
    void ShowPassLevel() override { log.Add("ShowPassLevel"); }
    void ShowLevelPP() override { log.Add("ShowLevelPP"); }
    void ShowFreeAM() override { log.Add("ShowFreeAM"); }
    void ShowMerge() override { log.Add("ShowMerge"); }
    void ShowBigNumber(Crood c) override { log.Add(fmt::format("ShowBigNumber({},{})", c.x, c.y)); }
    // The rest of the bridge: settlement never calls it.
    const std::optional<RdmNS::RdmConfig>& Config() const override { return config; }
    void ShowFreePP() override { log.Add("ShowFreePP"); }
    void ShowLevelAM() override { log.Add("ShowLevelAM"); }
    void ShowMergePP() override { log.Add("ShowMergePP"); }
    void ShowMergeAM() override { log.Add("ShowMergeAM"); }
    void ShowSign(int) override { log.Add("ShowSign"); }
    void LocalAddMoney(const std::string&, float) override { log.Add("LocalAddMoney"); }
    bool TryGetEventResult(const std::string&, const std::string&, CanShowResult&) override { return false; }
    void ShowFxEvent(const std::string&, const std::string&, std::any) override { log.Add("ShowFxEvent"); }
    void ShowFxEvent(const std::string&, const CanShowResult&, std::any) override { log.Add("ShowFxEvent"); }
    // Stays empty unless a test fills it, and Config returns it by reference.
    std::optional<RdmNS::RdmConfig> config;
};

class FakeEffect final : public NullEffect {
public:
    CallLog log;
    void PlayLevelUpEffect() override { log.Add("LevelUpEffect"); }
    Task<void> PlayMergeEffect(Vec3 pos, Rgba) override {
        log.Add(fmt::format("MergeEffect({},{})", pos.x, pos.y));
        // Ends without waiting, so a merge effect adds no time to the move under test.
        co_return;
    }
};

// Passes every record on to the real queue and remembers the falls and settlements it saw.
class SpyCommand final : public ICommand {
public:
    // Keeps only a reference, so the real queue must outlive the spy.
    explicit SpyCommand(ICommand& inner) : _inner(inner) {}
    std::vector<std::vector<Crood>> falls;
    std::vector<std::vector<Crood>> merges;
    int posts = 0;
    int hits = 0;

    void AddTouchCommand(CState s, Vec3 p) override { _inner.AddTouchCommand(s, p); }
    void AddConnectCommand(CState s, Crood c) override { _inner.AddConnectCommand(s, c); }
    void AddMergeCommand(std::vector<Crood> c) override {
        // The copy has to be taken before the next line moves the cells on.
        merges.push_back(c);
        _inner.AddMergeCommand(std::move(c));
    }
    void AddFallCommand(std::vector<Crood> c, BoardLock hold = {}) override {
        falls.push_back(c);
        // The board lock moves on with the record. The spy keeps none of it, so it does not hold
        // the board locked for longer.
        _inner.AddFallCommand(std::move(c), std::move(hold));
    }
    void AddShuffleCommand() override { _inner.AddShuffleCommand(); }
    void AddFilterCommand(int f) override { _inner.AddFilterCommand(f); }
    void AddDoubleCommand() override { _inner.AddDoubleCommand(); }
    void AddPostCommand(int len, int p, double score, Crood c, int pp, int am) override {
        ++posts;
        _inner.AddPostCommand(len, p, score, c, pp, am);
    }
    void AddHitCommand() override {
        // Counts only hits added through the spy; those that the inner queue adds to itself do not
        // pass here.
        ++hits;
        _inner.AddHitCommand();
    }
    void AddCrashNodeCommand(Crood c) override { _inner.AddCrashNodeCommand(c); }
    void Loop() override { _inner.Loop(); }

private:
    ICommand& _inner;
};

}  // namespace pm::test
