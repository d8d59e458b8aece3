/*
 * Runs an asset loader, its node pool and its picture cache against real files written to a
 * temporary folder, and checks caching by reference count, decoding put off until first use, and
 * the freeing of pixels nobody draws. The fixture writes one atlas, one plain picture and one node
 * template before each test, and tests add further files when they need them. Asynchronous loads
 * and pool preloading advance only when a test steps the virtual clock and scheduler by a frame.
 * Loads made directly through the loader are paired with releases wherever a test goes on to check
 * what is still cached or held.
 */
#include "engine/assets/AssetLoader.h"
#include "engine/assets/NodePool.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"
#include "tests/engine/platform/RenderFixture.h"
#include "engine/platform/PngFile.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace pm;

namespace {

// The colour is packed with red in the top byte, so 0xff0000ff is opaque red and 0x00ff00ff opaque
// green. SDL_MapRGBA turns the four channels into the surface's own byte order.
void WritePng(const std::filesystem::path& file, int w, int h, uint32_t rgba) {
    std::filesystem::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, rgba >> 24, (rgba >> 16) & 255, (rgba >> 8) & 255, rgba & 255));
    // The qualifier is needed: inside this namespace the plain name finds the helper itself and
    // hides the library function.
    pm::WritePng(s, file);
    SDL_FreeSurface(s);
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Whether two RGBA32 surfaces hold the same pixels.
::testing::AssertionResult SamePixels(SDL_Surface* a, SDL_Surface* b) {
    // Sizes must match before the row loop, which reads both surfaces using the dimensions of the
    // first.
    if (a->w != b->w || a->h != b->h)
        return ::testing::AssertionFailure() << a->w << "x" << a->h << " against " << b->w << "x" << b->h;
    // Rows are compared one at a time because the two pitches may differ and padding bytes after w
    // * 4 carry no picture data.
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<uint8_t*>(a->pixels) + y * a->pitch, static_cast<uint8_t*>(b->pixels) + y * b->pitch,
                        static_cast<size_t>(a->w) * 4) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

// A picture whose colours change smoothly, as backdrops do, with a half-transparent band.
std::shared_ptr<Texture> Gradient(int w, int h) {
    // The colour depends on nothing but position and size, so a second call with the same size
    // gives identical pixels to compare a decoded file with. Alpha is 128 in the top quarter: for
    // a height of 20 that is rows 0 to 4.
    return test::MakeTexture(w, h, [=](int x, int y) {
        return SDL_Color{static_cast<Uint8>(x * 255 / w), static_cast<Uint8>(y * 255 / h),
                         static_cast<Uint8>((x + y) * 127 / (w + h)), static_cast<Uint8>(y < h / 4 ? 128 : 255)};
    });
}

void WriteGradientPng(const std::filesystem::path& file, int w, int h) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary texture lives until the end of this statement, which keeps its surface valid
    // while the file is written.
    pm::WritePng(Gradient(w, h)->Surface(), file);
}

// Member order matters: the folder exists before the loader takes its path and is destroyed after
// it, and the clock outlives the scheduler that refers to it.
struct AssetFixture : ::testing::Test {
    test::TempDir dir;
    VirtualClock clock;
    FrameScheduler scheduler{clock};
    FrameScheduler::Scope scope{scheduler};
    AssetLoader loader{dir.Path(), nullptr};

    void SetUp() override {
        // The atlas is 64 by 32, so the sprites "1" and "pp" described below split it into a left
        // and a right half of 32 by 32.
        WritePng(dir / "Dynamic/AtlasBlock.png", 64, 32, 0xff0000ff);
        WriteText(dir / "Dynamic/AtlasBlock.json", R"({"image": "AtlasBlock.png", "pixelsPerUnit": 32,
            "sprites": {"1": {"x": 0, "y": 0, "w": 32, "h": 32}, "pp": {"x": 32, "y": 0, "w": 32, "h": 32, "pivotY": 0.25}}})");
        WritePng(dir / "Dynamic/bg1.png", 8, 16, 0x00ff00ff);
        // The template nests a toggle that is on inside an inactive node, which lets a test tell a
        // node's own active flag from that of its parent.
        WriteText(dir / "templates/Game/Node.json", R"({"name": "Node", "position": [1, 2, 10], "children": [
            {"name": "Icon", "sprite": {"key": "Dynamic/AtlasBlock", "name": "1", "color": "#FF000080"}},
            {"name": "Text", "text": {"text": "2", "fontSize": 60, "bold": true, "color": "#112233"}},
            {"name": "Sound", "active": false, "toggle": {"isOn": true}, "children": [{"name": "On"}, {"name": "Off"}]}]})");
    }
    // The clock moves first, so timers are judged against the new frame's time; actions run before
    // timers.
    void Frame() {
        clock.BeginFrame();
        scheduler.RunActions();
        scheduler.FireTimers();
    }
};

}  // namespace

TEST_F(AssetFixture, TemplateBuildsANodeTreeFoundByName) {
    auto node = loader.Instantiate("Game/Node");
    EXPECT_EQ(node->Name(), "Node");
    EXPECT_EQ(node->Position(), Vec3(1, 2, 10));
    Node* icon = node->Find("Icon");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->GetSprite(), nullptr);
    EXPECT_EQ(icon->GetSprite()->Frame().rect, (RectI{0, 0, 32, 32}));
    EXPECT_EQ(icon->GetSprite()->Frame().pixelsPerUnit, 32.f);
    // The last two hex digits of "#FF000080" are alpha: 0x80 is 128, giving 128 / 255, about
    // 0.502.
    EXPECT_NEAR(icon->GetSprite()->Color().a, 128 / 255.f, 1e-6);
    ASSERT_NE(node->Find("Text")->GetText(), nullptr);
    EXPECT_EQ(node->Find("Text")->GetText()->String(), "2");
    EXPECT_TRUE(node->Find("Text")->GetText()->Bold());
    Node* toggle = node->Find("Sound");
    EXPECT_FALSE(toggle->ActiveSelf());
    // ActiveSelf is the node's own flag, so "On" answers true although its parent "Sound" is
    // inactive. The toggle being on is what leaves "On" active and "Off" inactive.
    EXPECT_TRUE(node->Find("Sound/On")->ActiveSelf());
    EXPECT_FALSE(node->Find("Sound/Off")->ActiveSelf());
}

TEST_F(AssetFixture, AtlasSpritesAndReleaseLeaveTheCache) {
    auto atlas = loader.LoadAtlas("Dynamic/AtlasBlock");
    EXPECT_EQ(atlas->Get("pp").pivot.y, 0.25f);
    EXPECT_FALSE(atlas->Get("missing"));
    // A second load returns the same object and counts as a second use, so the atlas stays cached
    // after one release and leaves after two.
    auto again = loader.LoadAtlas("Dynamic/AtlasBlock");
    EXPECT_EQ(atlas.get(), again.get());
    loader.Release("Dynamic/AtlasBlock");
    EXPECT_TRUE(loader.IsCached("Dynamic/AtlasBlock"));
    loader.Release("Dynamic/AtlasBlock");
    EXPECT_FALSE(loader.IsCached("Dynamic/AtlasBlock"));
    EXPECT_EQ(loader.LoadSprite("Dynamic/bg1").rect, (RectI{0, 0, 8, 16}));
}

TEST_F(AssetFixture, MissingAssetsAreClearErrors) {
    EXPECT_THROW(loader.Instantiate("UI/Nothing"), AssetError);
    EXPECT_THROW(loader.LoadSprite("Dynamic/none"), AssetError);
    // This file exists but does not parse; the caller gets the same error type as for a missing
    // one.
    WriteText(dir / "templates/UI/Broken.json", "{ not json");
    EXPECT_THROW(loader.Instantiate("UI/Broken"), AssetError);
}

TEST_F(AssetFixture, AsynchronousLoadCompletesOnALaterFrame) {
    auto load = loader.InstantiateAsync("Game/Node");
    EXPECT_FALSE(load.IsDone());
    Frame();
    Frame();
    ASSERT_TRUE(load.IsDone());
    EXPECT_NE(load.Get()->Find("Icon"), nullptr);
}

TEST_F(AssetFixture, PoolPreloadsAtMostKPerFrameAndReusesReturnedNodes) {
    // Both parents are declared before the pool, so they are still there when it is destroyed.
    Node holder("Pool"), board("Board");
    NodePool pool(loader, "Game/Node", holder);
    // The first batch is made inside the call itself and the others on later frames: 5, then 5
    // more, then the remaining 2, which makes 12 after two frames.
    auto preload = pool.PreLoad(12, 5);
    EXPECT_EQ(pool.IdleCount(), 5u);
    Frame();
    EXPECT_EQ(pool.IdleCount(), 10u);
    EXPECT_FALSE(preload.IsDone());
    Frame();
    EXPECT_TRUE(preload.IsDone());
    EXPECT_EQ(pool.IdleCount(), 12u);

    Node& rented = pool.Rent(board);
    EXPECT_EQ(rented.Parent(), &board);
    EXPECT_TRUE(rented.ActiveSelf());
    pool.Return(rented);
    EXPECT_EQ(rented.Parent(), &holder);
    EXPECT_FALSE(rented.ActiveSelf());
    // The node just returned is handed out again ahead of the 11 that were never rented, and the
    // created count stays at 12.
    EXPECT_EQ(&pool.Rent(board), &rented);
    EXPECT_EQ(pool.CreatedCount(), 12u);
}

TEST_F(AssetFixture, PicturesDecodeWhenFirstDrawnSharedByEveryLoadOfTheirFile) {
    auto first = loader.Instantiate("Game/Node");
    auto second = loader.Instantiate("Game/Node");
    const SpriteFrame& a = first->Find("Icon")->GetSprite()->Frame();
    const SpriteFrame& b = second->Find("Icon")->GetSprite()->Frame();
    // The atlas left the cache between the two, but its picture stayed in use: one texture, not two.
    EXPECT_FALSE(loader.IsCached("Dynamic/AtlasBlock"));
    EXPECT_EQ(a.texture.get(), b.texture.get());
    EXPECT_EQ(a.texture->Width(), 64);
    // The width is already known here although no pixels have been decoded, so reading a size
    // costs no pixel memory.
    EXPECT_FALSE(a.texture->Decoded());
    EXPECT_EQ(loader.DecodedBytes(), 0u);

    // Asking for the surface is what triggers the decode. The loader then counts 64 * 32 * 4 =
    // 8192 bytes, once for both nodes.
    a.texture->Surface();
    EXPECT_TRUE(a.texture->Decoded());
    EXPECT_EQ(loader.DecodedBytes(), 64u * 32u * 4u);
}

TEST_F(AssetFixture, ALazilyDecodedPictureHasThePixelsOfTheFile) {
    // One picture with transparency, one without (as the backdrops are stored): each decodes to the
    // pixels it was written from.
    WriteGradientPng(dir / "Sprites/with_alpha.png", 30, 20);
    SurfacePtr rgb(SDL_CreateRGBSurfaceWithFormat(0, 30, 20, 24, SDL_PIXELFORMAT_RGB24));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // Rows are addressed by pitch, since 30 pixels of 3 bytes make 90 bytes and SDL may
            // pad a row beyond that. The factors keep each channel within a byte: at most 29 * 8 =
            // 232 and 19 * 12 = 228, and at least 255 - 29 * 4 = 139.
            auto* p = static_cast<uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 3;
            p[0] = static_cast<uint8_t>(x * 8);
            p[1] = static_cast<uint8_t>(y * 12);
            p[2] = static_cast<uint8_t>(255 - x * 4);
        }
    pm::WritePng(rgb.get(), dir / "Sprites/opaque.png");
    auto gradient = Gradient(30, 20);
    SurfacePtr opaque(SDL_ConvertSurfaceFormat(rgb.get(), SDL_PIXELFORMAT_RGBA32, 0));
    auto atlas = test::SolidTexture(64, 32, {0xff, 0, 0, 0xff});
    // The table holds bare surface pointers, so the three owners above must live until the loop
    // ends.
    const std::pair<const char*, SDL_Surface*> cases[] = {
        {"Sprites/with_alpha", gradient->Surface()}, {"Sprites/opaque", opaque.get()}, {"Dynamic/AtlasBlock", atlas->Surface()}};
    for (const auto& [key, written] : cases) {
        SCOPED_TRACE(key);
        SpriteFrame frame = loader.LoadSprite(key);
        EXPECT_TRUE(SamePixels(frame.texture->Surface(), written));
        loader.Release(key);
    }
}

TEST_F(AssetFixture, HiddenPicturesLoseTheirPixelsAndDecodeTheSameAgain) {
    auto node = loader.Instantiate("Game/Node");
    Node& shown = node->AddChild("Shown");
    shown.AddSprite().SetFrame(loader.LoadSprite("Dynamic/bg1"));
    // The sprite's frame still holds the texture, so giving up the loader's reference does not
    // take the picture away from the node.
    loader.Release("Dynamic/bg1");
    Node* icon = node->Find("Icon");
    icon->SetActive(false);
    const Texture& hidden = *icon->GetSprite()->Frame().texture;
    // A copy is needed because the sweep below frees the original pixels. Asking for the surface
    // also decodes the picture and marks it as recently used.
    SDL_Surface* before = SDL_DuplicateSurface(hidden.Surface());
    shown.GetSprite()->Frame().texture->Surface();

    // Drawn since the last sweep: kept once more.
    EXPECT_EQ(loader.ReleaseHiddenPixels({node.get()}), 0u);
    // The second sweep finds the hidden atlas unused since the first and frees its 8192 bytes. The
    // 512 bytes of the 8 by 16 picture stay, because its node is active.
    EXPECT_EQ(loader.ReleaseHiddenPixels({node.get()}), 64u * 32u * 4u);
    EXPECT_FALSE(hidden.Decoded());
    EXPECT_TRUE(shown.GetSprite()->Frame().texture->Decoded());
    EXPECT_TRUE(SamePixels(hidden.Surface(), before));
    SDL_FreeSurface(before);
}

TEST(PictureSize, CoveringKeepsTheAspectRoundsUpAndNeverGrows) {
    struct Case {
        PixelSize box;
        PixelSize decoded;
    };
    const PixelSize full{1080, 1920};
    // A zero side leaves that direction free, and the larger of the two scales wins. For 600 by
    // 1000 the width asks for 600 / 1080 and the height for less, so the height becomes 1920 * 600
    // / 1080 = 1066.7, rounded up to 1067. For 500 by 1000 the height decides: 562.5 becomes 563.
    // A box wider than the picture gives the full size.
    for (const Case& c : {Case{{0, 960}, {540, 960}}, Case{{540, 960}, {540, 960}}, Case{{600, 0}, {600, 1067}},
                          Case{{600, 1000}, {600, 1067}}, Case{{500, 1000}, {563, 1000}}, Case{{0, 1920}, full},
                          Case{{2160, 0}, full}, Case{{0, 0}, full}}) {
        EXPECT_EQ(CoveringSize(full, c.box), c.decoded) << c.box.width << "x" << c.box.height;
    }
}

TEST_F(AssetFixture, ABackdropDecodedAtTheScreensSizeDrawsAsTheFullSizeOneScaled) {
    WriteGradientPng(dir / "Dynamic/bg2.png", 540, 960);
    test::RenderScene full, fitted;
    const float height = 2.f * full.camera.orthographicSize;
    auto cover = [&](test::RenderScene& scene, SpriteFrame frame) {
        Node& bg = scene.world.AddChild("Bkg");
        // Dividing rows by pixels per unit gives the height in world units, so this scale makes
        // the picture exactly as tall as the camera's view.
        const float scale = height / (frame.rect.h / frame.pixelsPerUnit);
        bg.SetScale({scale, scale, 1});
        bg.AddSprite().SetFrame(frame);
    };
    cover(full, loader.LoadSprite("Dynamic/bg2"));
    SpriteFrame small = loader.LoadSpriteCovering("Dynamic/bg2", {0, test::RenderScene::kHeight});
    EXPECT_EQ(small.rect, (RectI{0, 0, 270, 480}));
    // Halving the rows must halve the pixels per unit as well: 480 / 50 and 960 / 100 are both 9.6
    // units, so both scenes end up with the same node scale.
    EXPECT_FLOAT_EQ(small.rect.h / small.pixelsPerUnit, 960 / 100.f);
    cover(fitted, small);
    // Drawn twice: a scaled picture settles into a face of its drawn size on a repeated draw.
    for (int pass = 0; pass < 2; ++pass) {
        full.Draw();
        fitted.Draw();
    }
    int worst = 0;
    for (int y = 0; y < test::RenderScene::kHeight; ++y) {
        for (int x = 0; x < test::RenderScene::kWidth; ++x) {
            SDL_Color a = full.Pixel(x, y), b = fitted.Pixel(x, y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    }
    // The two pictures are resampled by different routes, so a difference of up to 2 out of 255 in
    // a colour channel is accepted.
    EXPECT_LE(worst, 2);
    loader.Release("Dynamic/bg2");
    // The covering load is counted apart from the plain one and is released with the same box it
    // was loaded with. Both must go before the key leaves the cache.
    loader.ReleaseCovering("Dynamic/bg2", {0, test::RenderScene::kHeight});
    EXPECT_FALSE(loader.IsCached("Dynamic/bg2"));
}

TEST_F(AssetFixture, APictureIsCheckedWhenLoadedAndADecodeThatFailsLaterSaysWhy) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file at all
        bool failsAtLoad;
    };
    std::string png;
    {
        std::ifstream in(dir / "Dynamic/bg1.png", std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first 33 bytes of a PNG are its 8-byte signature and the 25-byte header chunk, which is
    // enough to read a size but no pixels. The damaged case adds a data chunk that announces 8
    // bytes, followed by those 8 and a 4-byte checksum, all filler. Its string needs an explicit
    // length because it begins with zero bytes.
    const Case cases[] = {
        {"missing", "", true},
        {"text", "this is no picture", true},
        {"header only", png.substr(0, 33), false},
        {"damaged body", png.substr(0, 33) + std::string("\0\0\0\x08IDAT", 8) + std::string(12, '\x5a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = std::string("Sprites/") + c.name;
        if (!c.bytes.empty()) WriteText(dir / (key + ".png"), c.bytes);
        if (c.failsAtLoad) {
            EXPECT_THROW(loader.LoadSprite(key), AssetError);
            continue;
        }
        SpriteFrame frame = loader.LoadSprite(key);
        EXPECT_EQ(frame.rect, (RectI{0, 0, 8, 16}));
        // The capture must exist before the surface is requested, since the decode error is logged
        // during that call.
        Log::Capture log;
        SDL_Surface* pixels = frame.texture->Surface();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels->w, 8);
        // Byte 3 is the alpha of the first pixel. A failed decode still yields a surface of the
        // announced size, but a transparent one, so drawing code gets no null.
        EXPECT_EQ(static_cast<uint8_t*>(pixels->pixels)[3], 0) << "drawn as nothing";
        EXPECT_NE(frame.texture->Error().find(key + ".png"), std::string::npos) << frame.texture->Error();
        EXPECT_TRUE(log.ContainsError("cannot load picture " + key));
        loader.Release(key);
    }
}
