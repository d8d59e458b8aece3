/*
 * Defines the records that carry a board change from the caller to its handler. Each one reports a
 * state, which the dispatcher uses to choose the handler and the concrete type to cast to. Touch
 * and connect records are told their state when built, as one type serves several states; the
 * others have it fixed by their type.
 */
#pragma once
// The records of the command queue: every board change travels as one of these.
#include "engine/core/Math.h"
#include "game/board/BoardLock.h"
#include "game/shell/Crood.h"

#include <vector>

namespace pm {

// A failed command is logged by its number, so renumbering changes what the log entries mean.
enum class CState : int {
    BeganTouch = 0,
    MovedTouch = 1,
    EndedTouch = 2,
    Connected = 3,
    Unconnected = 4,
    Selected = 5,
    Merge = 6,
    Fall = 7,
    PropShuffle = 8,
    PropFilter = 9,
    PropDouble = 10,
    PropCrash = 11,
    Hit = 12,
    Post = 13,
    MagicAmazon = 14,
};

class ICommandData {
public:
    // Virtual because the queue destroys records through a pointer to this base.
    virtual ~ICommandData() = default;
    virtual CState State() const = 0;
};

// Serves the began, moved and ended states; the position is not read for the ended one.
struct TouchCommand final : ICommandData {
    TouchCommand(CState state, Vec3 position) : _state(state), Position(position) {}
    CState State() const override { return _state; }
    CState _state;
    Vec3 Position;
};

// Serves Connected, Unconnected and Selected, but the cell is read only for Connected.
struct ConnectCommand final : ICommandData {
    ConnectCommand(CState state, Crood crood) : _state(state), Crood_(crood) {}
    CState State() const override { return _state; }
    CState _state;
    Crood Crood_;
};

struct MergeCommand final : ICommandData {
    explicit MergeCommand(std::vector<Crood> croods) : Croods(std::move(croods)) {}
    CState State() const override { return CState::Merge; }
    std::vector<Crood> Croods;
};

struct FallCommand final : ICommandData {
    // Without a hold the record carries a default-built lock, for falls that continue no locked
    // sequence.
    explicit FallCommand(std::vector<Crood> croods, BoardLock hold = {})
        : Croods(std::move(croods)), Hold(std::move(hold)) {}
    CState State() const override { return CState::Fall; }
    std::vector<Crood> Croods;
    // The lock of the sequence that queued the fall, let go with the record once the fall holds its own.
    BoardLock Hold;
};

struct ShufflePropCommand final : ICommandData {
    CState State() const override { return CState::PropShuffle; }
};

struct FilterPropCommand final : ICommandData {
    explicit FilterPropCommand(int filter) : Filter(filter) {}
    CState State() const override { return CState::PropFilter; }
    int Filter;
};

struct DoublePropCommand final : ICommandData {
    CState State() const override { return CState::PropDouble; }
};

struct PropCrashCommand final : ICommandData {
    explicit PropCrashCommand(Crood coord) : Coord(coord) {}
    CState State() const override { return CState::PropCrash; }
    Crood Coord;
};

struct HitCommand final : ICommandData {
    CState State() const override { return CState::Hit; }
};

// The six fields reach OnPost unchanged and in this order.
struct PostCommand final : ICommandData {
    PostCommand(int len, int p, double score, Crood crood, int ppNodeCount, int amNodeCount)
        : Len(len), P(p), Score(score), Crood_(crood), PPNodeCount(ppNodeCount), AmNodeCount(amNodeCount) {}
    CState State() const override { return CState::Post; }
    int Len;
    int P;
    double Score;
    Crood Crood_;
    int PPNodeCount;
    int AmNodeCount;
};

}  // namespace pm
