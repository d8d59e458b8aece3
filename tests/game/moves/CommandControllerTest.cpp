/*
 * Drives the real command queue with recording handlers and checks which handler call each record
 * leads to, and in what order. A test adds records, then calls Frame, which advances the clock and
 * the scheduler; between GameStart and GameEnd the queue drains from there. The handlers share one
 * log, so order across them is visible. In the expected logs an UnHit comes before each record
 * other than a hit, and a pause or resume event adds one of its own. Later tests cover disposal
 * and handlers that pause the queue or throw.
 */
#include "game/moves/CommandController.h"

#include "engine/core/Clock.h"
#include "engine/core/EventBus.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"
#include "tests/game/moves/MoveFakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace pm;
using namespace pm::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Handlers that only write down what reached them; the touch one queues a Connected record as the real one does.
struct RecTouch final : TouchHandler {
    CallLog& log;
    explicit RecTouch(CallLog& l) : log(l) {}
    void OnTouchBegin(Vec3 p) override {
        log.Add(fmt::format("Begin({})", p.x));
        // This runs while the queue is draining, so it tests an append from inside a handler. It
        // needs the queue that Init hands over.
        _command->AddConnectCommand(CState::Connected, {7, 7});
    }
    void OnTouchMove(Vec3 p) override { log.Add(fmt::format("Move({})", p.x)); }
    void OnTouchEnd() override { log.Add("End"); }
};
struct RecConnect final : ConnectHandler {
    CallLog& log;
    explicit RecConnect(CallLog& l) : log(l) {}
    void OnConnected(Crood c) override { log.Add(fmt::format("Connected({},{})", c.x, c.y)); }
    void OnUnconnected() override { log.Add("Unconnected"); }
    void OnSelected() override { log.Add("Selected"); }
};
struct RecMerge final : MergeHandler {
    CallLog& log;
    explicit RecMerge(CallLog& l) : log(l) {}
    void OnMerge(const std::vector<Crood>& c) override { log.Add(fmt::format("Merge({})", c.size())); }
};
struct RecFall final : FallHandler {
    CallLog& log;
    explicit RecFall(CallLog& l) : log(l) {}
    void OnFall(const std::vector<Crood>& c) override { log.Add(fmt::format("Fall({})", c.size())); }
};
struct RecShuffle final : ShuffleHandler {
    CallLog& log;
    explicit RecShuffle(CallLog& l) : log(l) {}
    void OnShuffle() override { log.Add("Shuffle"); }
};
struct RecFilter final : FilterHandler {
    CallLog& log;
    explicit RecFilter(CallLog& l) : log(l) {}
    void OnFilter(int f) override { log.Add(fmt::format("Filter({})", f)); }
};
struct RecDouble final : DoubleHandler {
    CallLog& log;
    // Extra work for a test to run inside the handler call; left empty, nothing more happens.
    std::function<void()> also;
    explicit RecDouble(CallLog& l) : log(l) {}
    void OnDouble() override {
        // Logged before the hook runs, so the call still shows when the hook throws.
        log.Add("Double");
        if (also) also();
    }
};
struct RecCrash final : CrashHandler {
    CallLog& log;
    explicit RecCrash(CallLog& l) : log(l) {}
    void OnCrash(Crood c) override { log.Add(fmt::format("Crash({},{})", c.x, c.y)); }
};
struct RecHit final : HitHandler {
    CallLog& log;
    explicit RecHit(CallLog& l) : log(l) {}
    void OnHit() override { log.Add("Hit"); }
    void OnUnHit() override { log.Add("UnHit"); }
};
struct RecPost final : PostHandler {
    CallLog& log;
    explicit RecPost(CallLog& l) : log(l) {}
    void OnPost(int len, int p, double score, Crood c, int pp, int am) override {
        log.Add(fmt::format("Post({},{},{},{},{},{},{})", len, p, score, c.x, c.y, pp, am));
    }
};

struct QueueFixture : ::testing::Test {
    QueueFixture() {
        // The queue takes the handlers in its constructor and the handlers need the queue, so they
        // get it here, once all members exist. The one fake board serves as all four board
        // interfaces.
        BaseHandler* handlers[] = {&touch, &connect, &merge, &fall, &shuffle, &filter, &dbl, &crash, &hit, &post};
        for (BaseHandler* h : handlers) h->Init(board, board, board, board, command, audio);
    }
    // One turn of the frame loop. Queued records wait until a test calls this.
    void Frame() {
        clock.BeginFrame();
        scheduler.RunActions();
        scheduler.FireTimers();
    }
    // Starts the queue and forgets the hint that the start queues.
    void StartQuiet() {
        bus.Publish(EventNames::GameStart);
        Frame();
        log.Clear();
    }

    VirtualClock clock;
    FrameScheduler scheduler{clock};
    FrameScheduler::Scope scope{scheduler};
    Tweener tweener;
    Random random;
    EventBus bus;
    FakeTheme theme;
    FakeBoard board{5, 3, theme, tweener, random};
    FakeAudio audio;
    CallLog log;
    RecTouch touch{log};
    RecConnect connect{log};
    RecMerge merge{log};
    RecFall fall{log};
    RecShuffle shuffle{log};
    RecFilter filter{log};
    RecDouble dbl{log};
    RecCrash crash{log};
    RecHit hit{log};
    RecPost post{log};
    // Declared last because it is built from the handlers, bus and scheduler above; it is also
    // destroyed first, while they still exist.
    CommandController command{touch, connect, merge, fall, shuffle, filter, dbl, crash, hit, post, bus, scheduler};
};

}  // namespace

TEST_F(QueueFixture, EachStateReachesItsHandlerOnlyWithItsRecordType) {
    StartQuiet();
    struct Case {
        const char* name;
        // A plain function pointer is enough, since none of the lambdas below captures anything.
        void (*add)(ICommand&);
        std::vector<std::string> expected;
    };
    // A lone UnHit means that the record was taken from the queue but its state and record type
    // matched no handler. EndedTouch and Selected pass nothing on to their handlers, so either
    // record type will do for them.
    const std::vector<Case> cases = {
        {"touch record as Connected", [](ICommand& c) { c.AddTouchCommand(CState::Connected, {1, 0, 0}); }, {"UnHit"}},
        {"connect record as BeganTouch", [](ICommand& c) { c.AddConnectCommand(CState::BeganTouch, {1, 1}); },
         {"UnHit"}},
        {"MagicAmazon", [](ICommand& c) { c.AddConnectCommand(CState::MagicAmazon, {1, 1}); }, {"UnHit"}},
        {"EndedTouch at ErrorPosition",
         [](ICommand& c) { c.AddTouchCommand(CState::EndedTouch, GameConst::ErrorPosition); },
         {"UnHit", "End"}},
        {"EndedTouch carried by a connect record",
         [](ICommand& c) { c.AddConnectCommand(CState::EndedTouch, {3, 3}); },
         {"UnHit", "End"}},
        {"Selected carried by a touch record", [](ICommand& c) { c.AddTouchCommand(CState::Selected, {}); },
         {"UnHit", "Selected"}},
        {"moved touch", [](ICommand& c) { c.AddTouchCommand(CState::MovedTouch, {2.5f, 0, 10}); },
         {"UnHit", "Move(2.5)"}},
        {"post", [](ICommand& c) { c.AddPostCommand(3, 4, 12, {1, 2}, 1, 0); }, {"UnHit", "Post(3,4,12,1,2,1,0)"}},
        {"filter", [](ICommand& c) { c.AddFilterCommand(5); }, {"UnHit", "Filter(5)"}},
        {"crash", [](ICommand& c) { c.AddCrashNodeCommand({4, 0}); }, {"UnHit", "Crash(4,0)"}},
        {"hit", [](ICommand& c) { c.AddHitCommand(); }, {"Hit"}},
    };
    // All cases share one queue, so each has to drain fully in its own frame or it would spill
    // into the next log.
    for (const auto& c : cases) {
        c.add(command);
        Frame();
        EXPECT_EQ(log.lines, c.expected) << c.name;
        log.Clear();
    }
}

TEST_F(QueueFixture, RecordsAppendedWhileDrainingRunInTheSameFrameAfterTheQueuedOnes) {
    StartQuiet();
    // Handling this record queues Connected(7,7) behind the shuffle that is already waiting, so it
    // runs third, yet still in this frame.
    command.AddTouchCommand(CState::BeganTouch, {1, 0, 10});
    command.AddShuffleCommand();
    Frame();
    EXPECT_THAT(log.lines, ElementsAre("UnHit", "Begin(1)", "UnHit", "Shuffle", "UnHit", "Connected(7,7)"));
}

TEST_F(QueueFixture, PauseHoldsTheQueueAndResumeReleasesItInOrderWithinOneFrame) {
    StartQuiet();
    bus.Publish(EventGamePause{.IsPause = true});
    // The pause event calls UnHit at once, without waiting for a frame.
    EXPECT_THAT(log.lines, ElementsAre("UnHit"));
    log.Clear();
    command.AddDoubleCommand();
    command.AddFallCommand({{0, 0}, {1, 0}});
    command.AddMergeCommand({{0, 0}, {1, 0}, {2, 0}});
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_THAT(log.lines, IsEmpty());

    bus.Publish(EventGamePause{.IsPause = false});
    // Drops what the resume event itself logs, leaving only the drained records for the check
    // below.
    log.Clear();
    Frame();
    EXPECT_THAT(log.lines, ElementsAre("UnHit", "Double", "UnHit", "Fall(2)", "UnHit", "Merge(3)"));
}

TEST_F(QueueFixture, GameStartQueuesAHitThatRunsBeforeLaterInput) {
    bus.Publish(EventNames::GameStart);
    // Added with no frame in between, so the hit queued by the start is still waiting ahead of it.
    command.AddTouchCommand(CState::MovedTouch, {3, 0, 10});
    Frame();
    EXPECT_THAT(log.lines, ElementsAre("Hit", "UnHit", "Move(3)"));
}

TEST_F(QueueFixture, TwoGameStartsQueueTwoHitsAndDrainOncePerFrame) {
    bus.Publish(EventNames::GameStart);
    bus.Publish(EventNames::GameStart);
    Frame();
    // Each start queues its own hit. Both run in one frame, with no UnHit between them.
    EXPECT_THAT(log.lines, ElementsAre("Hit", "Hit"));
}

TEST_F(QueueFixture, NothingRunsBeforeGameStartOrAfterGameEnd) {
    // A record added before the start is kept, not dropped: it runs in the first frame after
    // GameStart, ahead of the hit that the start queues.
    command.AddDoubleCommand();
    Frame();
    EXPECT_THAT(log.lines, IsEmpty());

    bus.Publish(EventNames::GameStart);
    Frame();
    EXPECT_THAT(log.lines, ElementsAre("UnHit", "Double", "Hit"));

    log.Clear();
    bus.Publish(EventNames::GameEnd);
    // After GameEnd a record can still be added, but the frame no longer drains it.
    command.AddDoubleCommand();
    Frame();
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(QueueFixture, DisposeLeavesTheBusAndTheFrameLoop) {
    bus.Publish(EventNames::GameStart);
    // No frame has run yet, so the start's hit and this record are both waiting when Dispose is
    // called.
    command.AddDoubleCommand();
    command.Dispose();
    EXPECT_EQ(bus.HandlerCount(EventNames::GameStart, EventBus::kDefaultGroup), 0u);
    EXPECT_EQ(bus.HandlerCount(EventNames::GameEnd, EventBus::kDefaultGroup), 0u);
    EXPECT_EQ(bus.HandlerCount(EventGamePause::kEventName, EventBus::kDefaultGroup), 0u);
    // A second start would set the queue going again if a handler were still on the bus.
    bus.Publish(EventNames::GameStart);
    Frame();
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(QueueFixture, APauseRaisedByAHandlerHoldsTheRestOfTheQueue) {
    StartQuiet();
    dbl.also = [this] { bus.Publish(EventGamePause{.IsPause = true}); };
    command.AddDoubleCommand();
    command.AddShuffleCommand();
    Frame();
    // The last UnHit comes from the pause event raised inside the handler, not from the shuffle,
    // which is still queued.
    EXPECT_THAT(log.lines, ElementsAre("UnHit", "Double", "UnHit"));

    log.Clear();
    bus.Publish(EventGamePause{.IsPause = false});
    Frame();
    // The first UnHit comes from the resume event and the second belongs to the shuffle.
    EXPECT_THAT(log.lines, ElementsAre("UnHit", "UnHit", "Shuffle"));
}

TEST_F(QueueFixture, AHandlerThatThrowsIsLoggedAndTheQueueGoesOn) {
    Log::Capture capture;
    StartQuiet();
    dbl.also = [] { throw std::runtime_error("bad board"); };
    command.AddDoubleCommand();
    command.AddShuffleCommand();
    Frame();
    // The log line carries the text of the exception, so the cause is not lost when the queue goes
    // on.
    EXPECT_TRUE(capture.ContainsError("CommandController: command 10 failed: bad board"));
    // The failed record is not run again, and the shuffle behind it still runs in the same frame.
    EXPECT_THAT(log.lines, ElementsAre("UnHit", "Double", "UnHit", "Shuffle"));
}
