// Rasterising texts as a move shows them: a tile's number at every size of its pop, then the score at its
// own size, each a new text for the renderer.
#include "engine/platform/TextRenderer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace pm;

void BM_TextAtChangingSizes(benchmark::State& state) {
    TextRenderer text("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    TextStyle tile;
    tile.bold = true;
    TextStyle score;
    score.pixelSize = 26;
    int frame = 0;
    for (auto _ : state) {
        tile.pixelSize = 30 + frame % 30;
        benchmark::DoNotOptimize(text.Render(std::to_string(2 << (frame % 10)), tile));
        benchmark::DoNotOptimize(text.Render(std::to_string(1000 + frame), score));
        text.EndFrame();
        ++frame;
    }
}
BENCHMARK(BM_TextAtChangingSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
