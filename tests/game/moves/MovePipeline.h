#pragma once
// The whole move pipeline, the real queue and all ten handlers, over a fake board on virtual time.
#include "engine/core/Clock.h"
#include "engine/core/EventBus.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "engine/platform/Vibration.h"
#include "game/moves/CommandController.h"
#include "game/moves/PropCrash.h"
#include "game/moves/PropDouble.h"
#include "game/moves/PropFilter.h"
#include "game/moves/PropShuffle.h"
#include "game/moves/StageConnect.h"
#include "game/moves/StageFall.h"
#include "game/moves/StageHit.h"
#include "game/moves/StageMerge.h"
#include "game/moves/StagePost.h"
#include "game/moves/StageTouch.h"
#include "game/persist/WriteableManager.h"
#include "game/shell/Events.h"
#include "tests/game/moves/MoveFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

#include <vector>

namespace pm::test {

struct MovePipeline : VirtualTime {
    explicit MovePipeline(int column = 5, int row = 3) : board(column, row, theme, tweener, random) {
        store.Start().Detach();
        BaseHandler* handlers[] = {&touch, &connect, &merge, &fall, &shuffle, &filter, &dbl, &crash, &hit, &post};
        for (BaseHandler* h : handlers) h->Init(board, board, board, board, spy, audio);
        post.Setup(level, global, &fx, nullptr);
        board.command = &spy;
        vibration.Init();
        Log::SetQuiet(true);
    }
    ~MovePipeline() { Log::SetQuiet(false); }

    void Start() { bus.Publish(EventNames::GameStart); }

    // Press on the first cell, move over the others in turn, release.
    void Drag(const std::vector<Crood>& path) {
        spy.AddTouchCommand(CState::BeganTouch, FakeBoard::At(path.front()));
        for (size_t i = 1; i < path.size(); ++i) spy.AddTouchCommand(CState::MovedTouch, FakeBoard::At(path[i]));
        spy.AddTouchCommand(CState::EndedTouch, GameConst::ErrorPosition);
    }

    Random random;
    EventBus bus;
    FakeTheme theme;
    FakeBoard board;
    FakeAudio audio;
    FakeGlobal global;
    FakeLevel level;
    FakeFx fx;
    FakeLine line;
    // The move's batches need a store; the fake level and global keep their records in memory.
    TempDir storeDir;
    WriteableManager store{storeDir.Path()};
    Vibration vibration;

    StageTouch touch{global, vibration};
    StageConnect connect;
    StageMerge merge;
    StageFall fall{global, store};
    PropShuffle shuffle;
    PropFilter filter;
    PropDouble dbl;
    PropCrash crash;
    StageHit hit{line, scheduler};
    StagePost post{bus, store};
    CommandController command{touch, connect, merge, fall, shuffle, filter, dbl, crash, hit, post, bus, scheduler};
    SpyCommand spy{command};
};

using Grid = std::vector<std::vector<int>>;

// The pipeline on a given board (rows from the top), one frame after "GameStart".
struct Started : MovePipeline {
    explicit Started(const Grid& topDown) {
        board.Load(topDown);
        Start();
        Frame();
    }
};

}  // namespace pm::test
