/*
 * Checks that a board lock counts its holders and passes the board on with no open moment between
 * them. The bare count is tested alone; the other tests take real locks on a pipeline's board and
 * read its lockDepth, while coroutines queue for their turn.
 */
#include "game/board/BoardLock.h"

#include "tests/game/moves/MovePipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pm;
using namespace pm::test;

namespace {

// The log line is written before this coroutine takes its own hold, so it shows the holders at
// waking. The stage, log and keep are references and must outlive the detached coroutine.
Task<void> TakeTurn(IStage& stage, std::vector<std::string>& log, std::string name, BoardLock& keep) {
    co_await stage.WhenUnlocked();
    log.push_back(name + " holds " + std::to_string(stage.Locked()));
    keep = BoardLock(stage);
}

}  // namespace

TEST(BoardLockCount, CountsHoldersAndOpensOnlyWhenTheLastLetsGo) {
    BoardLockCount locks;
    EXPECT_TRUE(locks.Acquire());
    EXPECT_FALSE(locks.Acquire());
    EXPECT_FALSE(locks.Release());
    EXPECT_TRUE(locks.Release());
    EXPECT_FALSE(locks.Release());  // nobody held it: nothing to open
    EXPECT_EQ(locks.Holders(), 0);
}

TEST(BoardLock, WaitersTakeTheBoardInTurnBeforeItOpens) {
    MovePipeline p;
    std::vector<std::string> log;
    BoardLock first(p.board), second, third;
    TakeTurn(p.board, log, "second", second).Detach();
    TakeTurn(p.board, log, "third", third).Detach();
    EXPECT_TRUE(log.empty());

    first.Release();
    // The second took over at once: no moment without a holder; the third still waits.
    EXPECT_EQ(log, std::vector<std::string>{"second holds 0"});
    EXPECT_EQ(p.board.lockDepth, 1);
    second.Release();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(p.board.lockDepth, 1);
    third.Release();
    EXPECT_EQ(p.board.lockDepth, 0);
}

TEST(BoardLock, MovingHandsTheHoldOnAndItsEndUnlocksOnce) {
    MovePipeline p;
    {
        BoardLock merge(p.board);
        BoardLock fall(p.board);
        BoardLock handed = std::move(merge);
        EXPECT_FALSE(merge.Held());
        EXPECT_EQ(p.board.lockDepth, 2);
        // The two holds make depth 2; `handed` gives back one, and the scope's end gives back only
        // `fall`.
        handed.Release();
        EXPECT_EQ(p.board.lockDepth, 1);
    }
    EXPECT_EQ(p.board.lockDepth, 0);
}
