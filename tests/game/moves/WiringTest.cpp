/*
 * Binds a pipeline's services and the move handlers in a ServiceRegistry, asks for the command
 * queue and runs one game start through it, down to a single hit on the board. Closing the
 * registry must then take the queue's subscription off the bus again.
 */
#include "engine/core/ServiceRegistry.h"
#include "tests/game/moves/MovePipeline.h"

#include <gtest/gtest.h>

using namespace pm;
using namespace pm::test;

// The queue and the ten handlers come out of the registry from their declared dependencies alone.
TEST(MoveWiring, RegistryBuildsTheQueueAndEveryHandler) {
    MovePipeline p;
    p.command.Dispose();  // only the registry's queue listens
    // Declared after p, so it is destroyed before the bus, scheduler and board that its services
    // work on.
    ServiceRegistry registry;
    registry.BindInstance<EventBus>(p.bus);
    registry.BindInstance<FrameScheduler>(p.scheduler);
    registry.BindInstance<IGlobal>(p.global);
    registry.BindInstance<IWriteable>(p.store);
    registry.BindInstance<Vibration>(p.vibration);
    registry.BindInstance<ILine>(p.line);
    registry.Bind<TouchHandler, StageTouch>();
    registry.Bind<ConnectHandler, StageConnect>();
    registry.Bind<MergeHandler, StageMerge>();
    registry.Bind<FallHandler, StageFall>();
    registry.Bind<ShuffleHandler, PropShuffle>();
    registry.Bind<FilterHandler, PropFilter>();
    registry.Bind<DoubleHandler, PropDouble>();
    registry.Bind<CrashHandler, PropCrash>();
    registry.Bind<HitHandler, StageHit>();
    registry.Bind<PostHandler, StagePost>();
    registry.Bind<ICommand, CommandController>();

    ICommand& command = registry.Get<ICommand>();
    // Asking for ICommand is enough to subscribe the queue to GameStart; no move has run yet.
    EXPECT_EQ(p.bus.HandlerCount(EventNames::GameStart, EventBus::kDefaultGroup), 1u);

    auto& hit = registry.Get<HitHandler>();
    // The registry builds the handler, but board, queue and audio reach it through Init, which has
    // to run before GameStart sets the queue going.
    hit.Init(p.board, p.board, p.board, p.board, command, p.audio);
    p.board.hit = std::set<Crood>{{0, 0}};
    p.board.Load({{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}});
    p.bus.Publish(EventNames::GameStart);
    p.Frame();
    EXPECT_EQ(p.board.log.Count("Hit("), 1);
    registry.Close();
    EXPECT_EQ(p.bus.HandlerCount(EventNames::GameStart, EventBus::kDefaultGroup), 0u);
}
