#pragma once
// The board lock: its count of holders, one holder that can be handed from a sequence to the next, and the
// wait for a free board.
#include "engine/core/Task.h"

#include <deque>
#include <memory>

namespace pm {

class IStage;

// Counts who holds the board. A sequence waiting for a free board takes it over the moment the last holder
// lets go, so not one frame passes with input open between them.
class BoardLockCount {
public:
    BoardLockCount() = default;
    // Waiting sequences end with TaskCancelled: the board they wait for is gone.
    ~BoardLockCount();
    BoardLockCount(const BoardLockCount&) = delete;
    BoardLockCount& operator=(const BoardLockCount&) = delete;

    // True for the first holder: input is to be shut.
    bool Acquire();
    // True when the last holder let go and nobody waiting took the board: input is to be opened. False, and
    // nothing changes, when nobody held it.
    bool Release();
    int Holders() const { return _holders; }
    // Completes once nobody holds the board; waiting sequences take their turns in the order they asked.
    Task<void> WhenFree();

private:
    int _holders = 0;
    std::deque<TaskCompletionSource<>> _waiting;
};

// Holds the board lock from construction until destroyed or released; moving hands the hold on (a move's
// merge passes its hold to the fall it queues). Does nothing once the board is gone.
class BoardLock {
public:
    BoardLock() = default;
    explicit BoardLock(IStage& stage);
    ~BoardLock() { Release(); }
    BoardLock(BoardLock&& other) noexcept;
    BoardLock& operator=(BoardLock&& other) noexcept;
    BoardLock(const BoardLock&) = delete;
    BoardLock& operator=(const BoardLock&) = delete;

    void Release();
    bool Held() const { return _stage != nullptr; }

private:
    IStage* _stage = nullptr;
    std::weak_ptr<const void> _alive;
};

}  // namespace pm
