#pragma once
// The whole move pipeline, the real queue and all ten handlers, over a fake board on virtual time.
#include "engine/core/Clock.h"
#include "engine/core/EventBus.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "engine/platform/Vibration.h"
#include "engine/scene/Camera.h"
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
#include "game/shell/Events.h"
#include "tests/game/moves/MoveFakes.h"

#include <vector>

namespace pm::test {

struct MovePipeline {
    explicit MovePipeline(int column = 5, int row = 3) : board(column, row, theme, tweener, random) {
        BaseHandler* handlers[] = {&touch, &connect, &merge, &fall, &shuffle, &filter, &dbl, &crash, &hit, &post};
        for (BaseHandler* h : handlers) h->Init(board, board, board, board, spy, audio);
        post.Setup(level, global, &fx, nullptr);
        board.command = &spy;
        vibration.Init();
        Log::SetQuiet(true);
    }
    ~MovePipeline() { Log::SetQuiet(false); }

    void Frame() {
        clock.BeginFrame();
        scheduler.RunActions();
        scheduler.FireTimers();
        tweener.Update(clock.FrameTime());
    }
    void RunFor(double seconds) {
        double end = clock.RunTime() + seconds;
        while (clock.RunTime() < end - 1e-9) Frame();
    }
    void Start() { bus.Publish(EventNames::GameStart); }

    // Press on the first cell, move over the others in turn, release.
    void Drag(const std::vector<Crood>& path) {
        spy.AddTouchCommand(CState::BeganTouch, FakeBoard::At(path.front()));
        for (size_t i = 1; i < path.size(); ++i) spy.AddTouchCommand(CState::MovedTouch, FakeBoard::At(path[i]));
        spy.AddTouchCommand(CState::EndedTouch, GameConst::ErrorPosition);
    }

    VirtualClock clock;
    FrameScheduler scheduler{clock};
    FrameScheduler::Scope scope{scheduler};
    Tweener tweener;
    Random random;
    EventBus bus;
    FakeTheme theme;
    FakeBoard board;
    FakeAudio audio;
    FakeGlobal global;
    FakeLevel level;
    FakeFx fx;
    FakeLine line;
    GameCamera camera{1080, 1920};
    Vibration vibration{camera, tweener};

    StageTouch touch{global, vibration};
    StageConnect connect;
    StageMerge merge;
    StageFall fall{global};
    PropShuffle shuffle;
    PropFilter filter;
    PropDouble dbl;
    PropCrash crash;
    StageHit hit{line, scheduler};
    StagePost post{bus};
    CommandController command{touch, connect, merge, fall, shuffle, filter, dbl, crash, hit, post, bus, scheduler};
    SpyCommand spy{command};
};

}  // namespace pm::test
