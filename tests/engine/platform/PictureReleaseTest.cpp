// Pictures live once: the decoded pixels go after the upload, drawing and face baking go on from the
// uploaded copy, and the renderer's caches stay within their budget.
#include "engine/platform/FaceBaking.h"
#include "engine/platform/SceneCaches.h"
#include "engine/platform/SoftwareCanvas.h"

#include "tests/engine/platform/RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace pm;
using namespace pm::test;
using namespace pm::render;

namespace {

constexpr int kArt = 24;

// Every pixel different, alpha from clear to opaque, so premultiplying rounds somewhere on every row.
SDL_Color ArtPixel(int x, int y) {
    return {static_cast<Uint8>(x * 10), static_cast<Uint8>(y * 10), static_cast<Uint8>(255 - x * y),
            static_cast<Uint8>(std::min(255, (x + y) * 6))};
}

SDL_Surface* ArtSurface() { return PaintSurface(kArt, kArt, ArtPixel); }

// A picture decoded on demand, counting its decodes.
std::shared_ptr<Texture> LazyArt(int& decodes) {
    return std::make_shared<Texture>("lazy", kArt, kArt, [&decodes](std::string&) {
        ++decodes;
        return ArtSurface();
    });
}

std::vector<uint32_t> Frame(const RenderScene& scene) {
    const SoftwareCanvas& canvas = const_cast<RenderScene&>(scene).screen.Canvas();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < canvas.Height(); ++y) pixels.insert(pixels.end(), canvas.Row(y), canvas.Row(y) + canvas.Width());
    return pixels;
}

struct Look {
    const char* name;
    Vec3 scale;
    Rgba color;
    bool grey;
    SliceBorder border;
};

void PrintTo(const Look& l, std::ostream* os) { *os << l.name; }

class ReleasedPicture : public ::testing::TestWithParam<Look> {};

// The same sprite drawn from a picture kept in memory and from one released after its upload, over frames
// that first draw it from the source and then from its settled face.
TEST_P(ReleasedPicture, DrawsTheSameAsOneKeptInMemoryWithoutDecodingAgain) {
    const Look& look = GetParam();
    int decodes = 0;
    RenderScene kept, released;
    auto place = [&](RenderScene& scene, std::shared_ptr<Texture> texture) -> Node& {
        Node& n = scene.world.AddChild("Art");
        Sprite& s = n.AddSprite();
        s.frame.texture = std::move(texture);
        s.frame.pixelsPerUnit = 16;
        s.color = look.color;
        s.grey = look.grey;
        s.border = look.border;
        if (!look.border.IsZero()) s.size = {3.f, 2.f};
        n.scale = look.scale;
        return n;
    };
    auto keptTexture = std::make_shared<Texture>("kept", ArtSurface());
    auto lazyTexture = LazyArt(decodes);
    Node& a = place(kept, keptTexture);
    Node& b = place(released, lazyTexture);
    for (int frame = 0; frame < 6; ++frame) {
        // A move every other frame makes the renderer draw again.
        float dx = frame % 2 ? 0.25f : 0.f;
        a.position = b.position = {dx, 0, 0};
        kept.Draw();
        released.Draw();
        ASSERT_EQ(Frame(kept), Frame(released)) << "frame " << frame;
        EXPECT_FALSE(lazyTexture->Decoded()) << "frame " << frame;
    }
    EXPECT_EQ(decodes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReleasedPicture,
    ::testing::Values(Look{"Native", {1, 1, 1}, Rgba::White(), false, {}},
                      Look{"Scaled", {1.7f, 1.3f, 1}, Rgba::White(), false, {}},
                      Look{"TintedAndFlipped", {-1.5f, 1.5f, 1}, {1.f, 0.5f, 0.25f, 0.8f}, false, {}},
                      Look{"TintedNative", {1, 1, 1}, {0.3f, 0.9f, 0.6f, 1.f}, false, {}},
                      Look{"Grey", {1.2f, -1.2f, 1}, Rgba::White(), true, {}},
                      Look{"Sliced", {1, 1, 1}, Rgba::White(), false, {6, 5, 7, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaceFromUpload, EqualsTheFaceBakedFromTheDecodedPicture) {
    SurfacePtr art(ArtSurface());
    SoftwareCanvas canvas(4, 4);
    std::unique_ptr<TargetImage> uploaded = canvas.Upload(art.get());
    ASSERT_TRUE(uploaded);
    const RectI rect{3, 2, 17, 19};
    struct Case {
        int w, h;
        bool flipX, flipY;
        uint32_t tint;
        bool grey;
        SliceBorder border;
    };
    const Case cases[] = {{17, 19, false, false, kNoTint, false, {}},    {40, 9, true, false, kNoTint, false, {}},
                          {8, 30, false, true, 0xff8040c0, false, {}},   {17, 19, false, false, 0x80ffff60, true, {}},
                          {17, 19, true, false, 0x60a0ffff, false, {}},
                          {50, 44, true, true, kNoTint, false, {4, 3, 5, 6}}};
    for (const Case& c : cases) {
        FaceKey key{1, rect, c.w, c.h, c.flipX, c.flipY, c.tint, c.grey};
        if (!c.border.IsZero()) SliceFace(key, c.border, 2.f, 2.f);
        SurfacePtr fromDecoded = ScaleFace(art.get(), key);
        SurfacePtr region(canvas.ReadBack(*uploaded, {rect.x, rect.y, rect.w, rect.h}));
        ASSERT_TRUE(region);
        FaceKey local = key;
        local.rect.x = local.rect.y = 0;
        SurfacePtr fromUpload = ScaleFace(region.get(), local);
        ASSERT_TRUE(fromDecoded && fromUpload);
        // Compared as drawn: premultiplied, as the canvas keeps them.
        SoftwareCanvas a(c.w, c.h), b(c.w, c.h);
        a.Copy(*a.Upload(fromDecoded.get()), {0, 0, c.w, c.h}, {0, 0, c.w, c.h}, {255, 255, 255, 255}, false);
        b.Copy(*b.Upload(fromUpload.get()), {0, 0, c.w, c.h}, {0, 0, c.w, c.h}, {255, 255, 255, 255}, false);
        // Scaled faces premultiply first, so they match exactly; a 1:1 face tints straight pixels, which
        // the upload's read-back gives to within rounding where alpha is low.
        const bool exact = c.w != rect.w || c.h != rect.h || (c.tint == kNoTint && !c.grey);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                uint32_t p = a.Row(y)[x], q = b.Row(y)[x];
                for (int shift = 0; shift < 32; shift += 8) {
                    int d = std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff));
                    ASSERT_LE(d, exact ? 0 : 1) << c.w << "x" << c.h << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(TextureCache, OverBudgetDropsTheLeastRecentlyDrawnButNeverThisFramesEntries) {
    auto image = [] { return OwnedTex{std::make_unique<TargetImage>(4, 4, true), 1}; };  // 64 bytes
    TextureCache<int> cache(SIZE_MAX);
    cache.Insert(1, image(), 1);
    cache.Insert(2, image(), 2);
    cache.Insert(3, image(), 3);
    cache.Find(1, 4);  // 2 is now the least recently drawn
    cache.SetBudget(128);
    cache.Sweep(5);
    EXPECT_FALSE(cache.Find(2, 5));
    EXPECT_TRUE(cache.Find(1, 5) && cache.Find(3, 5));
    EXPECT_EQ(cache.Bytes(), 128u);
    // Both drawn in this frame: over budget, yet kept until a frame passes without them.
    cache.SetBudget(64);
    cache.Sweep(5);
    EXPECT_EQ(cache.Count(), 2u);
    cache.Find(3, 6);
    cache.Sweep(6);
    EXPECT_FALSE(cache.Find(1, 6));
    EXPECT_TRUE(cache.Find(3, 6));
}

TEST(TextureCache, AnIdleEntryGoesAtTheFirstSweepPastItsIdleTime) {
    auto image = [] { return OwnedTex{std::make_unique<TargetImage>(4, 4, true), 1}; };  // 64 bytes
    TextureCache<int> cache(SIZE_MAX);
    cache.Insert(1, image(), 1);
    cache.Insert(2, image(), 3);
    cache.Insert(3, image(), 5);
    cache.Find(1, 7);
    // 2 was last drawn in frame 3, 3 in frame 5, 1 in frame 7.
    cache.Sweep(3 + kIdleFrames);
    EXPECT_EQ(cache.Count(), 3u);
    cache.Sweep(4 + kIdleFrames);
    EXPECT_FALSE(cache.Find(2, 4 + kIdleFrames));
    EXPECT_EQ(cache.Count(), 2u);
    EXPECT_EQ(cache.Bytes(), 128u);
    cache.Sweep(7 + kIdleFrames);
    EXPECT_FALSE(cache.Find(3, 7 + kIdleFrames));
    EXPECT_TRUE(cache.Find(1, 7 + kIdleFrames));
    EXPECT_EQ(cache.Bytes(), 64u);
}

TEST(TextureCache, ReplacingAnEntryCountsOnlyTheNewPixels) {
    TextureCache<int> cache(SIZE_MAX);
    cache.Insert(1, OwnedTex{std::make_unique<TargetImage>(4, 4, true), 1}, 1);
    Tex shown = cache.Insert(1, OwnedTex{std::make_unique<TargetImage>(2, 2, true), 2}, 2);
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(cache.Bytes(), 16u);
    EXPECT_EQ(cache.Find(1, 3).serial, shown.serial);
    cache.SetBudget(0);
    cache.Sweep(4);
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
}

}  // namespace
