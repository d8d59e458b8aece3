// Headless frame cost of a full board: 40 rounded tiles of 160 pixels, each with its number.
#include "engine/platform/CanvasKernels.h"
#include "engine/platform/Offscreen.h"
#include "engine/platform/SceneRenderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/Texture.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace pm;

constexpr int kColumns = 5;
constexpr int kRows = 8;
constexpr float kCell = 1.8f;
constexpr int kTilePixels = 160;

std::shared_ptr<Texture> RoundedTile() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kTilePixels, kTilePixels, 32, SDL_PIXELFORMAT_RGBA32);
    const float n = kTilePixels, radius = n * 0.18f;
    for (int y = 0; y < kTilePixels; ++y) {
        for (int x = 0; x < kTilePixels; ++x) {
            float cx = std::clamp(x + 0.5f, radius, n - radius), cy = std::clamp(y + 0.5f, radius, n - radius);
            float coverage = std::clamp(radius - std::hypot(x + 0.5f - cx, y + 0.5f - cy) + 0.5f, 0.f, 1.f);
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = 236;
            p[1] = static_cast<Uint8>(150 + y / 4);
            p[2] = 70;
            p[3] = static_cast<Uint8>(coverage * 255);
        }
    }
    return std::make_shared<Texture>("Bench/Tile", s);
}

struct Board {
    Offscreen screen;
    SceneRenderer renderer;
    Node world{"World"};
    Node ui{"Canvas"};
    GameCamera camera;
    UICamera uiCamera;
    std::vector<Node*> tiles;

    Board(int w, int h)
        : screen(w, h),
          renderer(screen.Canvas(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                   "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
          camera(w, h),
          uiCamera(w, h) {
        camera.orthographicSize = 9;
        ui.SetSize(uiCamera.CanvasSize());
        SpriteFrame face;
        face.texture = RoundedTile();
        face.pixelsPerUnit = kTilePixels / 1.7f;
        for (int i = 0; i < kColumns * kRows; ++i) {
            Node& tile = world.AddChild("Node");
            tile.SetPosition(
                {(i % kColumns - (kColumns - 1) / 2.f) * kCell, (i / kColumns - (kRows - 1) / 2.f) * kCell, 0});
            Sprite& sprite = tile.AddSprite();
            sprite.SetFrame(face);
            Node& number = tile.AddChild("Text");
            number.SetScale({0.1f, 0.1f, 1});
            Text& text = number.AddText();
            text.SetString(std::to_string(2 << (i % 11)));
            text.SetFontSize(text.String().size() < 3 ? 8.f : 5.f);
            text.SetBold(true);
            tiles.push_back(&tile);
        }
    }

    // Whole frames unless told to draw only what changed.
    void Draw(SceneRenderer::Target target = SceneRenderer::Target::Unknown) {
        renderer.Render(world, camera, ui, uiCamera, {0.12f, 0.1f, 0.2f, 1}, target);
    }
};

// Still board: every tile is drawn 1:1 from its cached face.
void BM_RenderStillBoard(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    board.Draw();
    board.Draw();
    for (auto _ : state) board.Draw();
}

// Every tile pulses, so each frame draws scaled from the source texture.
void BM_RenderPulsingBoard(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int frame = 0;
    for (auto _ : state) {
        float s = 1.f + 0.02f * static_cast<float>(frame++ % 10);
        for (Node* tile : board.tiles) tile->SetScale({s, s, 1});
        board.Draw();
    }
}

// Tiles of 40 tints under a fading opacity group: every tile's colour changes every frame.
void BM_RenderFadingBoard(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (size_t i = 0; i < board.tiles.size(); ++i)
        board.tiles[i]->GetSprite()->SetColor({0.5f + 0.01f * static_cast<float>(i), 0.8f, 1.f, 1.f});
    CanvasGroup& group = board.world.AddCanvasGroup();
    int frame = 0;
    for (auto _ : state) {
        group.SetAlpha(0.5f + 0.05f * static_cast<float>(frame++ % 10));
        board.Draw();
    }
}

// Nothing changed: the frame is compared with the last one and not drawn.
void BM_RenderUnchangedBoard(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (int i = 0; i < 3; ++i) board.Draw();
    for (auto _ : state) board.Draw(SceneRenderer::Target::Kept);
}

// The idle hint: four tiles pulse and only their rectangles are drawn again.
void BM_RenderHintDamage(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (int i = 0; i < 3; ++i) board.Draw();
    int frame = 0;
    for (auto _ : state) {
        float s = 1.f + 0.02f * static_cast<float>(frame++ % 10);
        for (int i : {11, 12, 16, 17}) board.tiles[static_cast<size_t>(i)]->SetScale({s, s, 1});
        board.Draw(SceneRenderer::Target::Kept);
    }
}

// A panel of text fading: eight long lines under an opacity group that changes every frame, drawn whole
// over an empty screen, so the text is all that costs.
void BM_RenderFadingText(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    board.world.SetActive(false);
    Node& tip = board.ui.AddChild("Tip");
    CanvasGroup& group = tip.AddCanvasGroup();
    for (int i = 0; i < 8; ++i) {
        Node& line = tip.AddChild("Line");
        line.SetSize({1000, 120});
        line.SetPosition({0, 400.f - 110.f * static_cast<float>(i), 0});
        Text& text = line.AddText();
        text.SetString("No moves left: shuffle the board or start again " + std::to_string(i));
        text.SetFontSize(56);
        text.SetOutline(2);
    }
    int frame = 0;
    for (auto _ : state) {
        group.SetAlpha(0.3f + 0.05f * static_cast<float>(frame++ % 14));
        board.Draw();
    }
}

// The row loops of one set (0 plain, 1 SSE2, 2 AVX2) on rows as wide as a 540-pixel screen's board panel: a
// translucent source over the frame, a row sampled at 0.9 scale, a fading blend and a translucent fill.
void BM_RowKernels(benchmark::State& state) {
    constexpr int kWidth = 502;
    const auto set = static_cast<canvas::KernelSet>(state.range(0));
    const canvas::RowKernels* k = canvas::KernelsOf(set);
    if (!k) {
        state.SkipWithError("this processor does not run the set");
        return;
    }
    std::mt19937 engine(3);
    std::vector<uint32_t> source(kWidth * 2), frame(kWidth), row(kWidth);
    for (uint32_t& p : source) {
        uint32_t a = 96 + engine() % 64;
        p = a << 24 | canvas::Mul255(engine() % 256, a) << 16 | canvas::Mul255(engine() % 256, a) << 8 | a / 2;
    }
    for (uint32_t& p : frame) p = 0xff000000u | (engine() & 0xffffffu);
    const canvas::Modulation fade = canvas::ModulationOf(255, 255, 255, 180);
    const canvas::SampleLine line{source.data(), kWidth, 0, 0, kWidth, 2, 0x8000, 0x4000, 0xe666, 0};
    const int loop = static_cast<int>(state.range(1));
    for (auto _ : state) {
        switch (loop) {
            case 0: k->blendRow(frame.data(), source.data(), kWidth); break;
            case 1: k->sampleRow(line, row.data(), kWidth); break;
            case 2: k->blendModulatedRow(frame.data(), source.data(), kWidth, fade); break;
            default: k->blendFillRow(frame.data(), kWidth, 0x80404040u); break;
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
    state.SetLabel(std::string(canvas::NameOf(set)) + " " +
                   std::array<const char*, 4>{"blend", "sample", "fading blend", "blended fill"}[loop]);
}
BENCHMARK(BM_RowKernels)
    ->ArgNames({"set", "loop"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})
    ->Unit(benchmark::kNanosecond);

// The two screen shapes measured, in milliseconds, as medians of five runs.
void ScreenShapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h"})->Args({1080, 1920})->Args({540, 960});
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_RenderStillBoard)->Apply(ScreenShapes);
BENCHMARK(BM_RenderPulsingBoard)->Apply(ScreenShapes);
BENCHMARK(BM_RenderFadingBoard)->Apply(ScreenShapes);
BENCHMARK(BM_RenderUnchangedBoard)->Apply(ScreenShapes);
BENCHMARK(BM_RenderHintDamage)->Apply(ScreenShapes);
BENCHMARK(BM_RenderFadingText)->Apply(ScreenShapes);

}  // namespace
