#pragma once
// The board: its matrix rules, its timed operations on the tile views, its path lines and its life cycle.
#include "engine/core/ServiceRegistry.h"
#include "engine/core/Task.h"
#include "game/board/BoardLock.h"
#include "game/board/INode.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/level/ILevel.h"
#include "game/level/LevelData.h"
#include "game/moves/ICommand.h"
#include "game/reward/IEffect.h"
#include "game/ui/IAudio.h"
#include "game/ui/IGameUI.h"

#include <tuple>
#include <vector>

namespace pm {

class StageController final : public IStage, public IStageMatrix, public IStageNode, public IStageLine {
public:
    // The board fetches its collaborators from the registry when it is initialised.
    using Dependencies = std::tuple<ServiceRegistry>;

    explicit StageController(ServiceRegistry& registry);
    StageController(const StageController&) = delete;
    StageController& operator=(const StageController&) = delete;

    // IStageLine
    void Connected(Crood prev, Crood next, Rgba color) override;
    void Unconnected(Crood prev, Crood next) override;
    void UnconnectedAll() override;

    // IStageMatrix
    std::optional<std::set<Crood>> GetHitCrood() override;
    int GetValue(Crood crood) override;
    int GetValue(Vec2 pos) override;
    void SetAllValues(int p) override;
    bool IsValidCrood(int x, int y) override;
    bool IsValidCrood(Crood crood) override;
    bool IsValidPosition(Vec2 pos) override;
    int GetMatrixIdx(int x, int y) override;
    int GetMatrixIdx(Crood crood) override;
    Crood GetCrood(int matrixIdx) override;
    Crood GetCrood(Vec2 pos) override;
    Crood GetCrood(const NodeView& node) override;
    Vec3 GetNodePosition(Crood crood) override;
    Vec3 GetNodePosition(int x, int y) override;
    Vec3 GetNodePosition(const NodeView& node) override;
    std::vector<Crood> GetCroodsByValue(int value) override;
    bool CanConnect(int connectCount, Crood start, Crood end) override;
    int GetMinValue() override;
    int GetMaxValue() override;
    void SaveMatrix() override;
    int RandomValue(int x, int y, bool noConnect) override;

    // IStageNode
    bool IsEmpty(Crood crood) override;
    NodeView* GetNode(Vec2 pos) override;
    NodeView* GetNode(Crood crood) override;
    NodeView* GetNode(int x, int y) override;
    double GetScore(Crood crood) override;
    Rgba GetColor(Crood crood) override;
    void SelectNode(Crood crood, int duration) override;
    void UnselectNode(Crood crood, int duration) override;
    void MergeReturnNode(Crood crood, Vec3 targetPos, Vec3 targetScale, int duration) override;
    Task<void> MergeNode(int p, Crood crood, Vec3 targetScale, int delay, int duration) override;
    void FallRentNode(ENodeState state, int p, int x, int y, Vec3 targetPos, int duration) override;
    void FallMoveNode(int oldX, int oldY, int newX, int newY, int duration) override;
    void FilterReturnNode(Crood crood, Vec3 targetScale, int duration) override;
    void DoubleNode(int p, Vec3 targetRotation, int duration) override;
    void ShuffleMoveNode(int oldX, int oldY, int newX, int newY, int delay, int duration) override;
    void ShuffleNode() override;
    void HitNode(Crood crood, Vec3 targetScale, int duration) override;
    void UnHitNode(Crood crood) override;
    Task<void> CrashNode(Crood coord, int scaleDuration) override;
    Task<void> MergeNodeOnMaxValue(int p, Vec3 targetPos, Crood coord, int delay, int duration,
                                   int shakeTimes) override;
    // A plain new tile of value p in the cell.
    NodeView* SimpleRentNode(int p, int x, int y);

    // IStage
    int Row() const override { return _row; }
    int Column() const override { return _column; }
    void Init() override;
    void UseShuffleProp() override;
    void UseFilterProp() override;
    void UseDoubleProp() override;
    void UseMultipleProp() override;
    void UseCrashProp(Crood coord) override;
    void Lock() override;
    void Unlock() override;
    Task<void> WhenUnlocked() override { return _locks.WhenFree(); }
    bool Locked() const override { return _locks.Holders() > 0; }
    std::weak_ptr<const void> LockToken() const override { return _lifetime.Token(); }
    void ShowPreview(Crood crood, int count) override;
    void HidePreview() override;
    void Reset() override;
    Bounds GetView() override;

    // Fills the board from saved cells in flat-index order; cells of value 0 or less stay empty.
    void LoadData(int row, int column, const std::vector<NodeDb>& data);

    // The kind a merged tile keeps: a PayPal ball becomes a plain tile, every other kind stays.
    static ENodeState MergeAfterState(ENodeState nodeState);

private:
    void Walk(Crood from, std::set<Crood>& group);
    ENodeState KindAt(Crood crood);
    // Shows the node at crood as merged to value p and records it in the pool; null when no node stands there.
    NodeView* ShowMerged(int p, Crood crood);
    Task<void> MergeReturnSteps(Crood crood, Vec3 targetPos, Vec3 targetScale, int duration);
    Task<void> FilterReturnSteps(Crood crood, Vec3 targetScale, int duration);

    ServiceRegistry& _registry;
    int _row = 0;
    int _column = 0;
    INode* _nodePool = nullptr;
    ILine* _linePool = nullptr;
    IAudio* _audioPool = nullptr;
    ILevel* _level = nullptr;
    ICommand* _command = nullptr;
    ITouch* _touch = nullptr;
    IAudio* _audio = nullptr;
    IEffect* _effect = nullptr;    // null until the board effects are bound
    IGameUI* _gameUI = nullptr;    // null until the HUD is bound
    IResolution* _resolution = nullptr;
    BoardLockCount _locks;
    Lifetime _lifetime;
};

}  // namespace pm
