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
        s.SetFrame(WholeFrame(std::move(texture), 16));
        s.SetColor(look.color);
        s.SetGrey(look.grey);
        s.SetBorder(look.border);
        if (!look.border.IsZero()) s.SetSize({3.f, 2.f});
        n.SetScale(look.scale);
        return n;
    };
    auto keptTexture = std::make_shared<Texture>("kept", ArtSurface());
    auto lazyTexture = LazyArt(decodes);
    Node& a = place(kept, keptTexture);
    Node& b = place(released, lazyTexture);
    for (int frame = 0; frame < 6; ++frame) {
        // A move every other frame makes the renderer draw again.
        float dx = frame % 2 ? 0.25f : 0.f;
        b.SetPosition({dx, 0, 0});
        a.SetPosition({dx, 0, 0});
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

// A face image's premultiplied pixels, as the canvas draws them.
std::vector<uint32_t> FacePixels(const TargetImage& face) {
    SoftwareCanvas out(face.Width(), face.Height());
    out.Copy(face, {0, 0, face.Width(), face.Height()}, {0, 0, face.Width(), face.Height()}, {255, 255, 255, 255},
             false);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < out.Height(); ++y) pixels.insert(pixels.end(), out.Row(y), out.Row(y) + out.Width());
    return pixels;
}

int LargestChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                                                 static_cast<int>((b[i] >> shift) & 0xff)));
    return largest;
}

struct FaceCase {
    const char* name;
    int w, h;
    bool flipX, flipY;
    uint32_t tint;
    bool grey;
    SliceBorder border;
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

class FaceFromUpload : public ::testing::TestWithParam<FaceCase> {};

// The canvas bakes faces from its premultiplied copy; the decoded picture's path (premultiply, stretch,
// straighten, tint, upload) is what the GPU still uses. Both sample texel centres on texel centres, so
// they differ only by rounding: the stretch's weights and the trip through straight alpha.
TEST_P(FaceFromUpload, EqualsTheFaceBakedFromTheDecodedPicture) {
    const FaceCase& c = GetParam();
    SurfacePtr art(ArtSurface());
    SoftwareCanvas canvas(4, 4);
    std::unique_ptr<TargetImage> uploaded = canvas.Upload(art.get());
    ASSERT_TRUE(uploaded);
    FaceKey key{1, {3, 2, 17, 19}, c.w, c.h, c.flipX, c.flipY, c.tint, c.grey};
    if (!c.border.IsZero()) SliceFace(key, c.border, 2.f, 2.f);
    SurfacePtr fromDecoded = ScaleFace(art.get(), key);
    ASSERT_TRUE(fromDecoded);
    std::unique_ptr<TargetImage> old = canvas.Upload(fromDecoded.get());
    std::unique_ptr<TargetImage> baked = canvas.BakeFace(*uploaded, RecipeOf(key));
    ASSERT_TRUE(old && baked);
    ASSERT_EQ(baked->Width(), c.w);
    ASSERT_EQ(baked->Height(), c.h);
    EXPECT_EQ(baked->Opaque(), old->Opaque());
    const bool plainCopy = c.w == key.rect.w && c.h == key.rect.h && c.border.IsZero() && c.tint == kNoTint && !c.grey;
    EXPECT_LE(LargestChannelDifference(FacePixels(*baked), FacePixels(*old)), plainCopy ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceFromUpload,
    ::testing::Values(FaceCase{"Native", 17, 19, false, false, kNoTint, false, {}},
                      FaceCase{"Enlarged", 40, 33, false, false, kNoTint, false, {}},
                      FaceCase{"Shrunk", 8, 30, false, false, kNoTint, false, {}},
                      FaceCase{"FlippedX", 40, 9, true, false, kNoTint, false, {}},
                      FaceCase{"FlippedY", 12, 30, false, true, kNoTint, false, {}},
                      FaceCase{"FlippedBoth", 17, 19, true, true, kNoTint, false, {}},
                      FaceCase{"Tinted", 26, 21, false, true, 0xff8040c0, false, {}},
                      FaceCase{"TintedNative", 17, 19, true, false, 0x60a0ffff, false, {}},
                      FaceCase{"Grey", 30, 25, false, false, kNoTint, true, {}},
                      FaceCase{"GreyTintedNative", 17, 19, false, false, 0x80ffff60, true, {}},
                      FaceCase{"Sliced", 50, 44, true, true, kNoTint, false, {4, 3, 5, 6}},
                      FaceCase{"SlicedSmall", 9, 8, false, false, 0xffc0a0ff, false, {4, 3, 5, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaceFromUpload, ARecipeReachingOutsideItsImageIsRefused) {
    SurfacePtr art(ArtSurface());
    SoftwareCanvas canvas(4, 4);
    std::unique_ptr<TargetImage> uploaded = canvas.Upload(art.get());
    ASSERT_TRUE(uploaded);
    FaceRecipe recipe;
    recipe.w = recipe.h = 10;
    recipe.count = 1;
    recipe.pieces[0] = {{kArt - 4, 0, 8, 8}, {0, 0, 10, 10}};
    EXPECT_FALSE(canvas.BakeFace(*uploaded, recipe));
    recipe.pieces[0] = {{0, 0, 8, 8}, {4, 4, 10, 10}};
    EXPECT_FALSE(canvas.BakeFace(*uploaded, recipe));
    recipe.pieces[0] = {{0, 0, 8, 8}, {0, 0, 10, 10}};
    EXPECT_TRUE(canvas.BakeFace(*uploaded, recipe));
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

// Entries drawn in one frame only, and large ones, go after kIdleFrames; small ones drawn in more than one
// frame after kSmallIdleFrames.
TEST(TextureCache, AnIdleEntryGoesAtTheFirstSweepPastItsIdleTime) {
    struct Case {
        const char* name;
        int side;         // of the square image
        bool drawnAgain;  // in a later frame than the one it was made in
        uint64_t idle;
    };
    for (Case c : {Case{"small, drawn once", 4, false, kIdleFrames}, Case{"small, drawn again", 4, true, kSmallIdleFrames},
                   Case{"large, drawn again", 128, true, kIdleFrames}}) {
        SCOPED_TRACE(c.name);
        auto image = [&] { return OwnedTex{std::make_unique<TargetImage>(c.side, c.side, true), 1}; };
        TextureCache<int> cache(SIZE_MAX);
        cache.Insert(1, image(), 1);
        cache.Insert(2, image(), 3);
        if (c.drawnAgain) cache.Find(2, 5);
        uint64_t last = c.drawnAgain ? 5 : 3;
        cache.Sweep(last + c.idle);
        EXPECT_EQ(cache.Count(), 1u) << "only entry 1, idle even longer, has gone";
        cache.Sweep(last + c.idle + 1);
        EXPECT_EQ(cache.Count(), 0u);
        EXPECT_EQ(cache.Bytes(), 0u);
    }
}

// Over budget, the least recently drawn entry goes first, whichever list holds it.
TEST(TextureCache, OverBudgetTheLeastRecentlyDrawnGoesFirstAmongBothKinds) {
    auto image = [] { return OwnedTex{std::make_unique<TargetImage>(4, 4, true), 1}; };  // 64 bytes
    TextureCache<int> cache(SIZE_MAX);
    cache.Insert(1, image(), 1);
    cache.Find(1, 2);  // lasting now
    cache.Insert(2, image(), 3);
    cache.Insert(3, image(), 4);
    cache.Find(3, 5);  // lasting, and the most recent
    cache.SetBudget(128);
    cache.Sweep(6);
    EXPECT_FALSE(cache.Find(1, 6));
    EXPECT_EQ(cache.Count(), 2u);
    cache.SetBudget(64);
    cache.Sweep(7);
    EXPECT_FALSE(cache.Find(2, 7));
    EXPECT_TRUE(cache.Find(3, 7));
}

TEST(TextureCache, ReplacingAnEntryCountsOnlyTheNewPixels) {
    TextureCache<int> cache(SIZE_MAX);
    cache.Insert(1, OwnedTex{std::make_unique<TargetImage>(4, 4, true), 1}, 1);
    Tex shown = cache.Insert(1, OwnedTex{std::make_unique<TargetImage>(2, 2, true), 2}, 2);
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(cache.Bytes(), 16u);
    EXPECT_EQ(cache.Find(1, 3).serial, shown.serial);
    shown = {};
    cache.SetBudget(0);
    cache.Sweep(4);
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
}

// Calls kept from frame to frame hold their images without asking the cache for them again.
TEST(TextureCache, AnEntryStillShownOutlivesItsIdleTimeAndTheBudget) {
    TextureCache<int> cache(SIZE_MAX);
    Tex shown = cache.Insert(1, OwnedTex{std::make_unique<TargetImage>(4, 4, true), 1}, 1);
    cache.Insert(2, OwnedTex{std::make_unique<TargetImage>(4, 4, true), 2}, 1);
    cache.Sweep(2 + kIdleFrames);
    EXPECT_EQ(cache.Count(), 1u);
    cache.SetBudget(0);
    cache.Sweep(3 + kIdleFrames);
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(cache.Find(1, 4 + kIdleFrames).serial, 1u);
    shown = {};
    cache.Sweep(5 + kIdleFrames);
    EXPECT_EQ(cache.Count(), 0u);
}

}  // namespace
