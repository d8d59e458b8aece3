/*
 * Exercises a registry that builds services on demand from their declared dependencies and starts
 * and quits a list of providers. Small interfaces and implementations stand in for game services,
 * and a configurable provider records its start and quit in a shared log. Starts are coroutines
 * that wait on the scheduler, so the provider tests install a scheduler scope and step or cancel
 * it to decide how far a start gets.
 */
#include "engine/core/FrameScheduler.h"
#include "engine/core/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pm;

namespace {

struct ILevelLike {
    virtual ~ILevelLike() = default;
    virtual int Level() const = 0;
};
struct LevelLike : ILevelLike {
    // The count is shared by the whole process, so a test that reads it sets it to zero first.
    static inline int constructed = 0;
    LevelLike() { ++constructed; }
    int Level() const override { return 7; }
};
struct IStageLike {
    virtual ~IStageLike() = default;
    virtual int LevelSeen() const = 0;
};
// The Dependencies tuple tells the registry what to resolve, and its entries match the constructor
// parameters in order. A plain entry arrives as a reference.
struct StageLike : IStageLike {
    using Dependencies = std::tuple<ILevelLike>;
    explicit StageLike(ILevelLike& level) : _level(level) {}
    int LevelSeen() const override { return _level.Level(); }
    ILevelLike& _level;
};

struct IOptionalStageLike {
    virtual ~IOptionalStageLike() = default;
    virtual int LevelSeen() const = 0;
};
// Wrapping the dependency in Optional turns the parameter into a pointer, which is null while the
// interface is unbound.
struct OptionalStageLike : IOptionalStageLike {
    using Dependencies = std::tuple<Optional<ILevelLike>>;
    explicit OptionalStageLike(ILevelLike* level) : _level(level) {}
    int LevelSeen() const override { return _level ? _level->Level() : -1; }
    ILevelLike* _level;
};

struct Provider : IServiceProvider {
    std::string name;
    bool fail;
    int ms;
    std::vector<std::string>& log;
    // The log is held by reference and also written on quit, so it must outlive the registry that
    // owns the provider.
    Provider(std::string n, bool f, int delay, std::vector<std::string>& l) : name(std::move(n)), fail(f), ms(delay), log(l) {}
    std::string ServiceName() const override { return name; }
    Task<void> Start(ServiceRegistry&) override {
        co_await Delay(ms);
        // The failure comes after the wait, so it surfaces in a resumed coroutine and not in the
        // call that started it.
        if (fail) throw std::runtime_error("cannot open");
        log.push_back(name + " started");
    }
    void Quit() override { log.push_back(name + " quit"); }
};

}  // namespace

TEST(ServiceRegistry, LazySingletonWithConstructorInjection) {
    ServiceRegistry r;
    LevelLike::constructed = 0;
    r.Bind<ILevelLike, LevelLike>();
    r.Bind<IStageLike, StageLike>();
    EXPECT_EQ(LevelLike::constructed, 0);
    // Getting the stage builds the level first as its dependency; the later direct requests for
    // the level return that same instance.
    EXPECT_EQ(r.Get<IStageLike>().LevelSeen(), 7);
    EXPECT_EQ(LevelLike::constructed, 1);
    EXPECT_EQ(&r.Get<ILevelLike>(), &r.Get<ILevelLike>());
    EXPECT_EQ(LevelLike::constructed, 1);
}

TEST(ServiceRegistry, OptionalDependencyIsNullWhileUnboundAndTheSingletonOnceBound) {
    ServiceRegistry without;
    without.Bind<IOptionalStageLike, OptionalStageLike>();
    EXPECT_EQ(without.Get<IOptionalStageLike>().LevelSeen(), -1);

    ServiceRegistry with;
    with.Bind<ILevelLike, LevelLike>();
    with.Bind<IOptionalStageLike, OptionalStageLike>();
    EXPECT_EQ(with.Get<IOptionalStageLike>().LevelSeen(), 7);
}

TEST(ServiceRegistry, UnboundInterfaceAnswersNotBound) {
    ServiceRegistry r;
    EXPECT_EQ(r.TryGet<ILevelLike>(), nullptr);
    EXPECT_THROW(r.Get<ILevelLike>(), NotBound);
}

TEST(ServiceRegistry, ProvidersStartTogetherAndAFailureReachesTheCallbackWithItsName) {
    VirtualClock clock;
    FrameScheduler s(clock);
    FrameScheduler::Scope scope(s);
    std::vector<std::string> log;
    std::vector<std::string> failures;
    {
        ServiceRegistry r;
        r.SetStartFailureCallback([&](const std::string& name, const std::exception& e) {
            failures.push_back(name + " --> " + e.what());
        });
        r.RegisterProvider(std::make_unique<Provider>("Assets", false, 200, log));
        r.RegisterProvider(std::make_unique<Provider>("Game.Plugins.WriteableManager", true, 100, log));
        auto run = r.Run();
        // 11 frames are about 183 ms: past the 100 ms provider, which has failed by now, but short
        // of the 200 ms one. Two more frames reach about 217 ms.
        for (int i = 0; i < 11; ++i) {
            clock.BeginFrame();
            s.FireTimers();
        }
        EXPECT_FALSE(run.IsDone());  // the slow provider is still starting
        for (int i = 0; i < 2; ++i) {
            clock.BeginFrame();
            s.FireTimers();
        }
        EXPECT_TRUE(run.IsDone());
        EXPECT_EQ(failures, (std::vector<std::string>{"Game.Plugins.WriteableManager --> cannot open"}));
        r.Close();
    }
    // Quit runs in the reverse of the registration order here, and the provider whose start failed
    // is quit as well.
    EXPECT_EQ(log, (std::vector<std::string>{"Assets started", "Game.Plugins.WriteableManager quit", "Assets quit"}));
}

TEST(ServiceRegistry, AStartCutShortByShutdownIsNoStartFailure) {
    VirtualClock clock;
    std::vector<std::string> log, failures;
    auto scheduler = std::make_unique<FrameScheduler>(clock);
    FrameScheduler::Scope scope(*scheduler);
    {
        ServiceRegistry r;
        r.SetStartFailureCallback([&](const std::string& name, const std::exception&) { failures.push_back(name); });
        r.RegisterProvider(std::make_unique<Provider>("Slow", false, 10'000, log));
        auto run = r.Run();
        // Cancelling ends the 10-second wait at once, so the run is done without a single frame.
        scheduler->CancelAll();
        EXPECT_TRUE(run.IsDone());
        r.Close();
    }
    EXPECT_TRUE(failures.empty());
    // The start never got past its wait, so no "started" entry exists, but closing still quits the
    // provider.
    EXPECT_EQ(log, (std::vector<std::string>{"Slow quit"}));
}
