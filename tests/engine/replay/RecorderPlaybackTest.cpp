// An engine recorded and played back into another: pointer, text, clock and web replies frame for frame.
#include "engine/replay/Playback.h"
#include "engine/replay/Recorder.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace pm;
using namespace pm::test;

namespace {

// What a frame of the game could see of the outside world.
struct Seen {
    bool down, held, up;
    float x, y;
    std::string typed;
    // Counts text and key edits alike: typing "ab" and then Backspace gives 2, while typed holds
    // only "ab".
    size_t keys;
    double runTime;
    int64_t utcMs;
    std::string reply;
    // Compares member by member and exactly, floating-point times and positions included, so a
    // replay that is merely close fails.
    bool operator==(const Seen&) const = default;
};

EngineOptions Options() {
    EngineOptions o;
    o.width = 200;
    o.height = 320;
    o.assetRoot = std::string(PM_BINARY_DIR) + "/assets";
    return o;
}

// Five frames: a press with typing, a request, a long frame, a release, and a frame for the reply.
std::vector<Seen> Play(Engine& engine, const std::string& url, Playback* playback, Recorder* recorder) {
    // Only the recording run creates input by hand; in the replay the same input has to come out
    // of BeforeFrame.
    bool script = recorder != nullptr;
    std::vector<Seen> seen;
    std::shared_ptr<HttpRequest> request;
    // Typing reaches only a focused field.
    Node field("Field");
    engine.Text().Focus(field.Handle(), [](const std::vector<TextEdit>&, double) {});
    for (int frame = 1; frame <= 5; ++frame) {
        if (playback) playback->BeforeFrame(engine);
        if (script && frame == 1) {
            engine.Input().Press({10.5f, 20.25f});
            engine.Text().Type("ab");
            engine.Text().Press(TextKey::Backspace);
        }
        if (script && frame == 3) {
            engine.Input().Move({30.f, 40.f});
            engine.Input().Release({31.f, 41.f});
        }
        // Issued in both runs, because a request is something the game does, not input from
        // outside; the replay has to match it with the recorded one.
        if (frame == 2) request = engine.Http().Get(url + "/count");
        // The cast gives null for any other kind of clock, and the long frame is then not set
        // here.
        if (auto* clock = dynamic_cast<VirtualClock*>(&engine.Clock()); clock && frame == 3) clock->SetNextFrameTime(0.75);
        engine.Frame(false);
        if (recorder) recorder->EndFrame();
        const auto& p = engine.Input().State();
        std::string typed;
        for (const auto& e : engine.Text().Edits())
            if (!e.IsKey()) typed += e.text;
        // Taken after Frame, so it shows what that frame ended with. The reply stays empty until
        // the request is done.
        seen.push_back({p.down, p.held, p.up, p.position.x, p.position.y, typed, engine.Text().Edits().size(),
                        engine.Clock().RunTime(), engine.Clock().UtcNowMs(),
                        request && request->IsDone() ? request->Body() : std::string()});
    }
    // The field is a local node, so the focus is dropped before it is destroyed.
    engine.Text().Blur(field);
    return seen;
}

}  // namespace

TEST(RecorderPlayback, AnotherEngineSeesTheSameFramesWithoutTheServer) {
    TempDir dir;
    LocalHttpServer server;
    int count = 0;
    // Numbered replies would expose a second fetch: it would read "reply 2" and raise count.
    server.Routes().Get("/count", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("reply " + std::to_string(++count), "text/plain");
    });
    server.Start();
    std::string url = server.BaseUrl();
    std::vector<Seen> recorded;
    {
        // The inner scope destroys the recorder and then the engine before the file is read back.
        Engine engine(Options());
        Recorder recorder(engine, dir / "run.pmr");
        RecordingHeader header;
        header.version = "test";
        header.width = 200;
        header.height = 320;
        recorder.Begin(header, {});
        recorded = Play(engine, url, nullptr, &recorder);
        recorder.Finish(recorded.size());
    }
    // Index 1 is frame 2, the one that made the request, so the reply arrived within that same
    // frame.
    ASSERT_EQ(recorded[1].reply, "reply 1");
    // From here on a reply can come only from the recording.
    server.Stop();

    Playback playback(ReadRecording(dir / "run.pmr", "test"));
    EngineOptions options = Options();
    // The engine gets a pointer to playback, which is declared first and so outlives it.
    options.replay = EngineReplay{playback.Source().header.utcStartMs, playback.Source().header.offsetSeconds, &playback};
    Engine engine(options);
    auto replayed = Play(engine, url, &playback, nullptr);
    EXPECT_TRUE(playback.Divergence().empty()) << playback.Divergence();
    ASSERT_EQ(replayed.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i) EXPECT_TRUE(replayed[i] == recorded[i]) << "frame " << i + 1;
    EXPECT_EQ(recorded[0].typed, "ab");
    EXPECT_EQ(recorded[0].keys, 2u);
    EXPECT_TRUE(recorded[2].up);
    EXPECT_EQ(count, 1);
}

TEST(RecorderPlayback, ARequestTheRecordingNeverMadeIsADivergence) {
    TempDir dir;
    {
        Engine engine(Options());
        Recorder recorder(engine, dir / "run.pmr");
        RecordingHeader header;
        header.version = "test";
        header.width = 200;
        header.height = 320;
        recorder.Begin(header, {});
        // Nothing listens on this port, so the request ends in a failure, and that still counts as
        // done.
        auto request = engine.Http().Get("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/a");
        engine.Frame(false);
        recorder.EndFrame();
        ASSERT_TRUE(request->IsDone());
    }
    Playback playback(ReadRecording(dir / "run.pmr", "test"));
    EngineOptions options = Options();
    options.replay = EngineReplay{0, 0, &playback};
    Engine engine(options);
    playback.BeforeFrame(engine);
    // The recording holds a request for /a on another port, so this one has no match: it is named
    // in the divergence and left unanswered.
    auto request = engine.Http().Get("http://127.0.0.1:1/b");
    engine.Frame(false);
    EXPECT_NE(playback.Divergence().find("http://127.0.0.1:1/b"), std::string::npos) << playback.Divergence();
    EXPECT_FALSE(request->IsDone());
}
