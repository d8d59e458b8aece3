/*
 * Counts the holds on the board and hands it to waiting sequences in turn. Acquire and Release
 * only report when the count leaves or reaches zero; acting on that is left to the caller.
 * BoardLock wraps one hold and gives it back once.
 */
#include "game/board/BoardLock.h"

#include "game/board/IStage.h"

#include <utility>

namespace pm {

BoardLockCount::~BoardLockCount() {
    // The queue is emptied first, so a sequence resumed by Cancel cannot alter the list being
    // walked.
    auto waiting = std::exchange(_waiting, {});
    for (auto& turn : waiting) turn.Cancel();
}

bool BoardLockCount::Acquire() { return ++_holders == 1; }

bool BoardLockCount::Release() {
    if (_holders == 0) return false;
    if (--_holders > 0) return false;
    // The count is checked again after each turn: if the first sequence locks, the second stays
    // queued.
    while (_holders == 0 && !_waiting.empty()) {
        TaskCompletionSource<> turn = std::move(_waiting.front());
        _waiting.pop_front();
        turn.SetResult();  // resumes the sequence now; it takes the lock before this returns
    }
    return _holders == 0;
}

Task<void> BoardLockCount::WhenFree() {
    if (_holders == 0) co_return;
    TaskCompletionSource<> turn;
    auto task = turn.GetTask();
    _waiting.push_back(turn);
    co_await task;
}

BoardLock::BoardLock(IStage& stage) : _stage(&stage), _alive(stage.LockToken()) { stage.Lock(); }

BoardLock::BoardLock(BoardLock&& other) noexcept
    : _stage(std::exchange(other._stage, nullptr)), _alive(std::move(other._alive)) {}

BoardLock& BoardLock::operator=(BoardLock&& other) noexcept {
    if (this != &other) {
        Release();
        _stage = std::exchange(other._stage, nullptr);
        _alive = std::move(other._alive);
    }
    return *this;
}

void BoardLock::Release() {
    // Clearing the pointer first makes a repeated Release harmless; an expired token means the
    // stage must not be touched.
    IStage* stage = std::exchange(_stage, nullptr);
    if (stage && !_alive.expired()) stage->Unlock();
}

}  // namespace pm
