/*
 * Drives the sound controller on a virtual clock and checks which clips are active and how many
 * pooled sources are idle. The suite makes one set of half-second clips; each test then gets its
 * own store, scheduler and controller. Time moves when Frame() or RunFor() is called, so checks
 * sit just before or just after the moment a clip ends or the music starts. Two switches are
 * exercised separately: the flag in GlobalController blocks new plays, while the controller's own
 * SetMute stops what is playing or restarts the music.
 */
#include "game/ui/AudioController.h"

#include "engine/core/FrameScheduler.h"
#include "game/persist/GlobalController.h"
#include "game/persist/WriteableManager.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace pm {
namespace {

constexpr double kClipSeconds = 0.5;

// Each key becomes a file name, so a key left out here has no clip on disk. The loader tests rely
// on 2048boom being present and game_merge2 being absent.
const char* const kKeys[] = {"game_background", "game_entry",    "pp_fly",        "game_connect1", "game_connect2",
                             "game_connect3",   "game_connect4", "game_connect5", "game_connect6", "game_connect7",
                             "game_connect8",   "game_levelBar", "game_merge1",   "ui_btn_click",  "ui_pop_close",
                             "ui_pop_up",       "button",        "level_up",      "2048boom"};

class AudioControllerTest : public ::testing::Test {
protected:
    // One half-second clip, written by sox, under every sound key.
    static void SetUpTestSuite() {
        // Made before any fixture is constructed, because the loader member reads clips->Path() in
        // its initializer.
        clips = new test::TempDir();
        auto folder = clips->Path() / "Audio";
        std::filesystem::create_directories(folder);
        auto tone = folder / "tone.ogg";
        std::string command = "sox -q -n -r 44100 -c 2 '" + tone.string() + "' synth " +
                              std::to_string(kClipSeconds) + " sine 440";
        // Needs sox on the path; a non-zero exit ends the set-up before any copies are made.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        for (const char* key : kKeys) std::filesystem::copy_file(tone, folder / (std::string(key) + ".ogg"));
    }
    static void TearDownTestSuite() {
        delete clips;
        clips = nullptr;
    }

    void SetUp() override {
        TimeHelper::Reset();
        serverTime = TimeHelper::Use(http, clock, "");
        TimeHelper::GameStartStamp = 1767225600;
        // Start() yields an optional error, so an empty result means the store is ready for
        // GlobalController.
        ASSERT_FALSE(store.Start().Get().has_value());
        global = std::make_unique<GlobalController>(store, bus);
        controller = std::make_unique<AudioController>(loader, *global, audio);
    }
    void TearDown() override {
        // The controller goes while the loader, audio and global settings it was built on still
        // exist.
        controller.reset();
        TimeHelper::Reset();
    }

    // One frame: the clock moves first, so the actions and timers that follow see the new time.
    void Frame() {
        clock.BeginFrame();
        scheduler.RunActions();
        scheduler.FireTimers();
    }
    // Runs whole frames, so it can overshoot the requested time by up to one frame. It ends
    // because BeginFrame() advances the run time.
    void RunFor(double seconds) {
        double end = clock.RunTime() + seconds;
        while (clock.RunTime() < end) Frame();
    }
    void PreLoadAll() {
        Task<void> preload = controller->PreLoad(6, 1);
        while (!preload.IsDone()) Frame();
        preload.Get();
        RunFor(1);  // the background loads
    }

    // Declaration order matters below: the scheduler is built on clock and the loader takes the
    // address of audio, so each must come after what it uses.
    static test::TempDir* clips;
    test::TempDir data;
    VirtualClock clock;
    FrameScheduler scheduler{clock};
    FrameScheduler::Scope scope{scheduler};
    HttpClient http;
    TimeHelper::Binding serverTime;
    EventBus bus;
    WriteableManager store{data.Path()};
    Audio audio{false};
    AssetLoader loader{clips->Path(), &audio};
    std::unique_ptr<GlobalController> global;
    std::unique_ptr<AudioController> controller;
};

test::TempDir* AudioControllerTest::clips = nullptr;

TEST_F(AudioControllerTest, PreLoadMakesSixSourcesOnePerFrameThenLoadsTheRestInTheBackground) {
    Task<void> preload = controller->PreLoad(6, 1);
    // The first source is made inside the call itself, before any frame; the next one needs a
    // frame.
    EXPECT_EQ(controller->SourceCount(), 1u);
    Frame();
    EXPECT_EQ(controller->SourceCount(), 2u);
    while (!preload.IsDone()) Frame();
    preload.Get();
    EXPECT_EQ(controller->SourceCount(), 6u);
    EXPECT_EQ(controller->IdleSourceCount(), 6u);
    // These three clips are ready when the task completes. The others, such as level_up, arrive
    // during the following second.
    for (const char* key : {"game_background", "game_entry", "pp_fly"}) EXPECT_TRUE(controller->IsLoaded(key)) << key;
    EXPECT_FALSE(controller->IsLoaded("level_up"));

    RunFor(1);
    // 2048boom has a file like the rest, yet the background load leaves it out.
    for (const char* key : kKeys)
        EXPECT_EQ(controller->IsLoaded(key), std::string(key) != "2048boom") << key;
}

TEST_F(AudioControllerTest, ConnectSoundStopsRisingAtTheEighthTile) {
    PreLoadAll();
    struct Case {
        int count;
        const char* key;
    };
    for (Case c : {Case{1, "game_connect1"}, Case{8, "game_connect8"}, Case{12, "game_connect8"}}) {
        controller->PlayConnect(c.count);
        EXPECT_TRUE(controller->IsActive(c.key)) << c.count;
        // Lets the clip end before the next case. Otherwise count 12 would pass on the sound still
        // playing from count 8, as both use game_connect8.
        RunFor(kClipSeconds + 0.1);
    }
    EXPECT_FALSE(controller->IsLoaded("game_connect12"));
}

TEST_F(AudioControllerTest, AOneShotGivesItsSourceBackWhenTheClipEnds) {
    PreLoadAll();
    controller->PlayUIClick();
    controller->PlayMerge(1);
    EXPECT_TRUE(controller->IsActive("ui_btn_click"));
    EXPECT_TRUE(controller->IsActive("game_merge1"));
    EXPECT_EQ(controller->IdleSourceCount(), 4u);

    // Checks both sides of the clip's end: 0.4 s in, the click still plays; at 0.6 s it is over
    // and both sources are back.
    RunFor(kClipSeconds - 0.1);
    EXPECT_TRUE(controller->IsActive("ui_btn_click"));
    RunFor(0.2);
    EXPECT_FALSE(controller->IsActive("ui_btn_click"));
    EXPECT_FALSE(controller->IsActive("game_merge1"));
    EXPECT_EQ(controller->IdleSourceCount(), 6u);
}

TEST_F(AudioControllerTest, ASourceTakenBackByMuteIsNotReturnedAgainByItsOldPlay) {
    PreLoadAll();
    controller->PlayUIClick();
    RunFor(kClipSeconds / 2);
    // Stops the click at 0.25 s. The global flag stays off, which is why the next play is still
    // allowed.
    controller->SetMute(true);
    controller->PlayPPFly();  // rents the source the click just gave back
    EXPECT_EQ(controller->IdleSourceCount(), 5u);
    // Now at 0.6 s: the click's original end at 0.5 s has passed, but the new sound runs until
    // 0.75 s. If the old play still returned its source, the idle count would be 6 here.
    RunFor(kClipSeconds / 2 + 0.1);
    EXPECT_TRUE(controller->IsActive("pp_fly"));
    EXPECT_EQ(controller->IdleSourceCount(), 5u);
    RunFor(kClipSeconds / 2);
    EXPECT_FALSE(controller->IsActive("pp_fly"));
    EXPECT_EQ(controller->IdleSourceCount(), 6u);
}

TEST_F(AudioControllerTest, OverlappingPlaysTakeMoreSourcesAndAllComeBack) {
    PreLoadAll();
    // Six sources exist, so the last two plays make new ones. These stay in the pool afterwards,
    // leaving eight idle.
    for (int i = 0; i < 8; ++i) controller->PlayPPFly();
    EXPECT_EQ(controller->SourceCount(), 8u);
    EXPECT_EQ(controller->IdleSourceCount(), 0u);
    RunFor(kClipSeconds + 0.1);
    EXPECT_FALSE(controller->IsActive("pp_fly"));
    EXPECT_EQ(controller->IdleSourceCount(), 8u);
}

TEST_F(AudioControllerTest, MuteBlocksEveryEffectAndTheMusic) {
    PreLoadAll();
    global->SetMute(true);
    controller->PlayConnect(3);
    controller->PlayMerge(1);
    controller->PlayLevelBar();
    controller->PlayPopUp();
    controller->PlayPopClose();
    controller->PlayUIClick();
    controller->PlayPPFly();
    controller->Play2048Boom();
    controller->PlayGameEntry();
    EXPECT_EQ(controller->IdleSourceCount(), 6u);
    // Waits past the point, about 2.5 s after the entry sound, where the music would have begun.
    RunFor(3);
    EXPECT_FALSE(controller->IsActive("game_background"));
    EXPECT_EQ(controller->IdleSourceCount(), 6u);
    // A muted play stops before the on-demand load, so the clip is not even read.
    EXPECT_FALSE(controller->IsLoaded("2048boom"));
}

TEST_F(AudioControllerTest, MusicFollowsTheEntrySoundAndSetMuteStopsAndRestartsIt) {
    PreLoadAll();
    controller->PlayGameEntry();
    EXPECT_TRUE(controller->IsActive("game_entry"));
    // The music starts between 2.4 s and 2.6 s after the entry call, well after the half-second
    // entry clip is over.
    RunFor(2.4);
    EXPECT_FALSE(controller->IsActive("game_background"));
    RunFor(0.2);
    EXPECT_TRUE(controller->IsActive("game_background"));
    // Ten times the clip's length, so the music must be looping.
    RunFor(5);
    EXPECT_TRUE(controller->IsActive("game_background"));

    controller->PlayUIClick();
    controller->SetMute(true);
    EXPECT_FALSE(controller->IsActive("game_background"));
    EXPECT_FALSE(controller->IsActive("ui_btn_click"));
    EXPECT_EQ(controller->IdleSourceCount(), controller->SourceCount());
    // Passes the click's original end; a second return of its source would push the idle count
    // above the source count.
    RunFor(1);
    EXPECT_EQ(controller->IdleSourceCount(), controller->SourceCount());

    // Unmuting starts the music at once, without the entry delay. The repeated call must not take
    // a second source for it.
    controller->SetMute(false);
    EXPECT_TRUE(controller->IsActive("game_background"));
    controller->SetMute(false);
    EXPECT_EQ(controller->IdleSourceCount(), controller->SourceCount() - 1);
}

TEST_F(AudioControllerTest, SwitchingSoundOffDuringTheEntryKeepsTheMusicOff) {
    PreLoadAll();
    controller->PlayGameEntry();
    RunFor(1);
    // Both switches are set at 1 s, when the music is still pending. Running on to 3 s shows that
    // the delayed start does not fire.
    global->SetMute(true);
    controller->SetMute(true);
    RunFor(2);
    EXPECT_FALSE(controller->IsActive("game_background"));
}

TEST_F(AudioControllerTest, TheBurstSoundIsLoadedAtItsFirstPlay) {
    PreLoadAll();
    EXPECT_FALSE(controller->IsLoaded("2048boom"));
    controller->Play2048Boom();
    // No frame has run since the play, so the load is finished within the call.
    EXPECT_TRUE(controller->IsLoaded("2048boom"));
    EXPECT_TRUE(controller->IsActive("2048boom"));
}

TEST_F(AudioControllerTest, AMissingClipIsSkipped) {
    PreLoadAll();
    controller->PlayMerge(2);
    EXPECT_FALSE(controller->IsActive("game_merge2"));
    // A clip that cannot be found takes no source out of the pool.
    EXPECT_EQ(controller->IdleSourceCount(), 6u);
}

}  // namespace
}  // namespace pm
