// Writing one frame of a recording (the cost a recorded run pays per frame) and reading a recording back.
#include "engine/replay/RecordingFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace pm {
namespace {

std::filesystem::path BenchFile() {
    auto pattern = (std::filesystem::temp_directory_path() / "pm-recording-bench-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    return pattern;
}

RecordingHeader Header() {
    RecordingHeader h;
    h.version = "bench";
    h.width = 1080;
    h.height = 1920;
    h.utcStartMs = 1'767'225'600'000;
    h.keyCheck = KeyFingerprint("Qw7rTp2Lm9Zc4Vb8");
    return h;
}

enum Shape { kQuietHeadless, kWindowWithDrag, kWithReply };

// `rt` is the run time so far, summed frame by frame as the virtual clock does.
RecordedFrame Frame(Shape shape, int64_t i, double& rt) {
    RecordedFrame f;
    rt += 1.0 / 60.0;
    f.clock = {1.0 / 60.0, rt, 1'767'225'600'000 + std::llround(rt * 1000), 0};
    if (shape == kWindowWithDrag) {
        // A real clock's frame and a drag's moves: what a window frame under a moving finger holds.
        f.clock.runTime = rt + 0.000123456789 * static_cast<double>(i % 7);
        f.clock.frameTime = f.clock.runTime - (rt - 1.0 / 60.0);
        f.pointer = {{PointerEvent::Move, {512.25f, 1033.5f}}, {PointerEvent::Move, {518.75f, 1040.f}}};
    }
    if (shape == kWithReply)
        f.replies = {{static_cast<uint64_t>(i), "POST", "http://127.0.0.1:8787/mulitConfigV2", false,
                      {true, 200, "", std::string(1024, 'Q')}}};
    return f;
}

void WriteFrame(benchmark::State& state) {
    auto file = BenchFile();
    {
        RecordingWriter writer(file);
        writer.WriteHeader(Header());
        auto shape = static_cast<Shape>(state.range(0));
        int64_t i = 0;
        double rt = 0;
        uint64_t before = writer.BytesWritten();
        for (auto _ : state) writer.WriteFrame(Frame(shape, i++, rt));
        state.counters["bytes/frame"] = static_cast<double>(writer.BytesWritten() - before) / static_cast<double>(i);
    }
    std::filesystem::remove(file);
}
BENCHMARK(WriteFrame)->Arg(kQuietHeadless)->Arg(kWindowWithDrag)->Arg(kWithReply);

// A minute of window play at 60 frames a second, read and checked.
void ReadMinute(benchmark::State& state) {
    auto file = BenchFile();
    {
        RecordingWriter writer(file);
        writer.WriteHeader(Header());
        double rt = 0;
        for (int64_t i = 0; i < 3600; ++i) writer.WriteFrame(Frame(kWindowWithDrag, i, rt));
        writer.WriteEnd(3600);
    }
    for (auto _ : state) benchmark::DoNotOptimize(ReadRecording(file, "bench"));
    state.counters["fileBytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(ReadMinute)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pm
