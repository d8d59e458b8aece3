#pragma once
// The board's four faces: life cycle and props, matrix rules, node views, and path lines.
#include "engine/core/Math.h"
#include "engine/core/Task.h"
#include "game/board/Bounds.h"
#include "game/board/NodeData.h"
#include "game/shell/Crood.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pm {

class NodeView;

class IStageLine {
public:
    virtual ~IStageLine() = default;
    virtual void Connected(Crood prev, Crood next, Rgba color) = 0;
    virtual void Unconnected(Crood prev, Crood next) = 0;
    virtual void UnconnectedAll() = 0;
};

class IStageMatrix {
public:
    virtual ~IStageMatrix() = default;
    // A connectable group for the idle hint, or none when the board has no move.
    virtual std::optional<std::set<Crood>> GetHitCrood() = 0;
    virtual int GetValue(Crood crood) = 0;
    virtual int GetValue(Vec2 pos) = 0;
    virtual void SetAllValues(int p) = 0;
    virtual bool IsValidCrood(int x, int y) = 0;
    virtual bool IsValidCrood(Crood crood) = 0;
    virtual bool IsValidPosition(Vec2 pos) = 0;
    virtual int GetMatrixIdx(int x, int y) = 0;
    virtual int GetMatrixIdx(Crood crood) = 0;
    virtual Crood GetCrood(int matrixIdx) = 0;
    virtual Crood GetCrood(Vec2 pos) = 0;
    virtual Crood GetCrood(const NodeView& node) = 0;
    virtual Vec3 GetNodePosition(Crood crood) = 0;
    virtual Vec3 GetNodePosition(int x, int y) = 0;
    virtual Vec3 GetNodePosition(const NodeView& node) = 0;
    virtual std::vector<Crood> GetCroodsByValue(int value) = 0;
    virtual bool CanConnect(int connectCount, Crood start, Crood end) = 0;
    virtual int GetMinValue() = 0;
    virtual int GetMaxValue() = 0;
    virtual void SaveMatrix() = 0;
    virtual int RandomValue(int x, int y, bool noConnect) = 0;
};

// The node views in the cells, and the timed board operations on them (durations in ms).
class IStageNode {
public:
    virtual ~IStageNode() = default;
    virtual bool IsEmpty(Crood crood) = 0;
    virtual NodeView* GetNode(Vec2 pos) = 0;
    virtual NodeView* GetNode(Crood crood) = 0;
    virtual NodeView* GetNode(int x, int y) = 0;
    virtual double GetScore(Crood crood) = 0;
    virtual Rgba GetColor(Crood crood) = 0;
    virtual void SelectNode(Crood crood, int duration) = 0;
    virtual void UnselectNode(Crood crood, int duration) = 0;
    virtual void MergeReturnNode(Crood crood, Vec3 targetPos, Vec3 targetScale, int duration) = 0;
    virtual Task<void> MergeNode(int p, Crood crood, Vec3 targetScale, int delay, int duration) = 0;
    virtual void FallRentNode(ENodeState state, int p, int x, int y, Vec3 targetPos, int duration) = 0;
    virtual void FallMoveNode(int oldX, int oldY, int newX, int newY, int duration) = 0;
    virtual void FilterReturnNode(Crood crood, Vec3 targetScale, int duration) = 0;
    virtual void DoubleNode(int p, Vec3 targetRotation, int duration) = 0;
    virtual void ShuffleMoveNode(int oldX, int oldY, int newX, int newY, int delay, int duration) = 0;
    virtual void ShuffleNode() = 0;
    virtual void HitNode(Crood crood, Vec3 targetScale, int duration) = 0;
    virtual void UnHitNode(Crood crood) = 0;
    virtual Task<void> CrashNode(Crood coord, int scaleDuration) = 0;
    virtual Task<void> MergeNodeOnMaxValue(int p, Vec3 targetPos, Crood coord, int delay, int duration, int shakeTimes) = 0;
};

class IStage {
public:
    virtual ~IStage() = default;
    virtual int Row() const = 0;
    virtual int Column() const = 0;
    virtual void Init() = 0;
    virtual void UseShuffleProp() = 0;
    virtual void UseFilterProp() = 0;
    virtual void UseDoubleProp() = 0;
    virtual void UseMultipleProp() = 0;
    virtual void UseCrashProp(Crood coord) = 0;
    // Counted: input stays shut until every Lock has had its Unlock (BoardLock pairs them).
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Completes once nobody holds the lock; a sequence that then locks takes over before input opens.
    virtual Task<void> WhenUnlocked() = 0;
    virtual bool Locked() const = 0;
    // Expires with the board, so a hold that outlives it does nothing.
    virtual std::weak_ptr<const void> LockToken() const = 0;
    virtual void ShowPreview(Crood crood, int count) = 0;
    virtual void HidePreview() = 0;
    virtual void Reset() = 0;
    virtual Bounds GetView() = 0;
};

}  // namespace pm
