// Frames that draw only what changed: an unchanged scene draws nothing, every kind of change is seen, and a
// frame drawn from damage rectangles equals a full redraw pixel for pixel.
#include "engine/platform/SceneCaches.h"
#include "engine/platform/SceneRenderer.h"
#include "engine/tween/LoopType.h"
#include "engine/tween/Tweener.h"

#include "tests/engine/platform/RenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using namespace pm;
using namespace pm::test;

namespace {

using Target = SceneRenderer::Target;

// Moves a node along one axis, leaving the rest of its position as it was.
void ShiftX(Node& n, float d) { n.SetPosition({n.Position().x + d, n.Position().y, n.Position().z}); }
void ShiftY(Node& n, float d) { n.SetPosition({n.Position().x, n.Position().y + d, n.Position().z}); }

// One scene drawn by two renderers in lockstep: one keeps its target and draws damage only, the other draws
// every frame whole. Both see the same calls in the same frames, so their caches decide alike.
struct TwinScene {
    static constexpr int kWidth = RenderScene::kWidth;
    static constexpr int kHeight = RenderScene::kHeight;
    static constexpr Rgba kClear{20 / 255.f, 30 / 255.f, 40 / 255.f, 1};

    Offscreen damaged{kWidth, kHeight};
    Offscreen whole{kWidth, kHeight};
    SceneRenderer damagedRenderer{damaged.Canvas(), kRegularFont, kBoldFont};
    SceneRenderer wholeRenderer{whole.Canvas(), kRegularFont, kBoldFont};
    Node world{"World"};
    Node ui{"Canvas"};
    GameCamera camera{kWidth, kHeight};
    UICamera uiCamera{kWidth, kHeight};

    TwinScene() { ui.SetSize(uiCamera.CanvasSize()); }

    SceneRenderer::Damage Step() {
        SceneRenderer::Damage d = damagedRenderer.Render(world, camera, ui, uiCamera, kClear, Target::Kept);
        wholeRenderer.Render(world, camera, ui, uiCamera, kClear, Target::Unknown);
        return d;
    }

    // The first pixel where the two frames differ, or nothing.
    ::testing::AssertionResult Same() const {
        for (int y = 0; y < kHeight; ++y) {
            const uint32_t* ra = damaged.Canvas().Row(y);
            const uint32_t* rb = whole.Canvas().Row(y);
            if (std::memcmp(ra, rb, kWidth * 4) == 0) continue;
            for (int x = 0; x < kWidth; ++x)
                if (ra[x] != rb[x])
                    return ::testing::AssertionFailure() << "the frames differ first at (" << x << ", " << y << ")";
        }
        return ::testing::AssertionSuccess();
    }
};

// A rounded tile: opaque inside a disc, antialiased at its edge, transparent in the corners.
std::shared_ptr<Texture> RoundTile(int size, SDL_Color c) {
    return MakeTexture(size, size, [=](int x, int y) {
        float r = size / 2.f, d = std::hypot(x + 0.5f - r, y + 0.5f - r);
        auto a = static_cast<Uint8>(std::clamp(r - d, 0.f, 1.f) * 255);
        return SDL_Color{c.r, c.g, c.b, a};
    });
}

std::shared_ptr<Texture> Gradient(int w, int h) {
    return MakeTexture(w, h, [](int x, int y) {
        return SDL_Color{static_cast<Uint8>(x * 3), static_cast<Uint8>(y), 120, 255};
    });
}

// A backdrop, a see-through panel, a row of tiles with numbers: the layers of the board.
struct Board {
    Node* backdrop;
    Node* panel;
    std::vector<Node*> tiles;
    Node* label;
    Node* badge;

    explicit Board(TwinScene& s) {
        backdrop = &s.world.AddChild("Backdrop");
        Sprite& bg = backdrop->AddSprite();
        bg.SetFrame(WholeFrame(Gradient(54, 96), 9.6f));  // the whole screen
        panel = &s.world.AddChild("Panel");
        Sprite& p = panel->AddSprite();
        p.SetFrame(WholeFrame(SolidTexture(10, 10, {255, 255, 255, 90}), 2));  // 5 x 5 units
        auto face = RoundTile(48, kGreen);
        for (int i = 0; i < 3; ++i) {
            Node& t = s.world.AddChild("Tile" + std::to_string(i));
            t.SetPosition({static_cast<float>(i - 1) * 1.05f, 0, 0});
            Sprite& sprite = t.AddSprite();
            sprite.SetFrame(WholeFrame(face, 48));
            Node& number = t.AddChild("Text");
            Text& text = number.AddText();
            text.SetString(std::to_string(2 << i));
            text.SetFontSize(0.5f);
            text.SetOutline(1);
            tiles.push_back(&t);
        }
        label = &s.ui.AddChild("Label");
        label->SetPosition({0, 600, 0});
        label->SetSize({800, 160});
        label->AddText().SetString("Level 3");
        label->GetText()->SetFontSize(120);
        // Placed by its parent's size and pivot, which move it without a write of its own.
        badge = &label->AddChild("Badge");
        badge->SetAnchor({1, 1});
        badge->AddSprite().SetFrame(WholeFrame(RoundTile(40, kBlue), 1));
    }
};

struct ChangeCase {
    const char* name;
    std::function<void(TwinScene&, Board&)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class EachChange : public ::testing::TestWithParam<ChangeCase> {};

TEST(SceneDamage, AnUnchangedSceneDrawsNoFrame) {
    TwinScene scene;
    Board board(scene);
    EXPECT_TRUE(scene.Step().whole);
    for (int frame = 0; frame < 5; ++frame) {
        SceneRenderer::Damage d = scene.Step();
        // A face settles on the second frame and is drawn once more from its cache; then nothing changes.
        if (frame > 1) {
            EXPECT_TRUE(d.Empty()) << "frame " << frame;
        }
    }
    EXPECT_TRUE(scene.Same());
}

TEST_P(EachChange, MarksTheFrameAndDrawsWhatAFullRedrawDraws) {
    TwinScene scene;
    Board board(scene);
    for (int frame = 0; frame < 4; ++frame) scene.Step();
    ASSERT_TRUE(scene.Step().Empty());
    GetParam().change(scene, board);
    SceneRenderer::Damage d = scene.Step();
    EXPECT_FALSE(d.Empty());
    EXPECT_FALSE(d.whole) << "a small change redraws a part of the screen";
    EXPECT_TRUE(scene.Same());
    // Settling the new faces draws again, and equals the full redraw again.
    for (int frame = 0; frame < 3; ++frame) scene.Step();
    EXPECT_TRUE(scene.Step().Empty());
    EXPECT_TRUE(scene.Same());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EachChange,
    ::testing::Values(
        ChangeCase{"Position", [](TwinScene&, Board& b) { ShiftY(*b.tiles[1], 0.3f); }},
        ChangeCase{"Scale", [](TwinScene&, Board& b) { b.tiles[0]->SetScale({1.2f, 1.2f, 1}); }},
        ChangeCase{"Rotation",
                   [](TwinScene&, Board& b) {
                       Node& tile = *b.tiles[2];
                       tile.SetRotation({tile.Rotation().x, tile.Rotation().y, 30});
                   }},
        ChangeCase{"Opacity",
                   [](TwinScene&, Board& b) {
                       Sprite& sprite = *b.tiles[1]->GetSprite();
                       Rgba c = sprite.Color();
                       c.a = 0.5f;
                       sprite.SetColor(c);
                   }},
        ChangeCase{"GroupOpacity", [](TwinScene&, Board& b) { b.tiles[2]->AddCanvasGroup().SetAlpha(0.4f); }},
        ChangeCase{"Tint", [](TwinScene&, Board& b) { b.tiles[0]->GetSprite()->SetColor({1, 0.5f, 0.5f, 1}); }},
        ChangeCase{"Sprite",
                   [](TwinScene&, Board& b) {
                       Sprite& sprite = *b.tiles[1]->GetSprite();
                       SpriteFrame f = sprite.Frame();
                       f.texture = RoundTile(48, kRed);
                       sprite.SetFrame(f);
                   }},
        ChangeCase{"Text", [](TwinScene&, Board& b) { b.tiles[2]->Find("Text")->GetText()->SetString("16"); }},
        ChangeCase{"TextColour", [](TwinScene&, Board& b) { b.label->GetText()->SetColor({1, 1, 0, 1}); }},
        ChangeCase{"Flip", [](TwinScene&, Board& b) { b.tiles[0]->GetSprite()->SetFlipX(true); }},
        ChangeCase{"Grey", [](TwinScene&, Board& b) { b.tiles[1]->GetSprite()->SetGrey(true); }},
        ChangeCase{"SpriteSize", [](TwinScene&, Board& b) { b.tiles[2]->GetSprite()->SetSize({0.8f, 0.8f}); }},
        ChangeCase{"FontSize", [](TwinScene&, Board& b) { b.label->GetText()->SetFontSize(100); }},
        ChangeCase{"Bold", [](TwinScene&, Board& b) { b.label->GetText()->SetBold(true); }},
        ChangeCase{"Outline", [](TwinScene&, Board& b) { b.tiles[0]->Find("Text")->GetText()->SetOutline(3); }},
        ChangeCase{"OutlineColour",
                   [](TwinScene&, Board& b) { b.tiles[1]->Find("Text")->GetText()->SetOutlineColor({1, 0, 0, 1}); }},
        ChangeCase{"Align", [](TwinScene&, Board& b) { b.label->GetText()->SetAlign(TextAlign::Left); }},
        ChangeCase{"Pivot", [](TwinScene&, Board& b) { b.label->SetPivot({0.4f, 0.5f}); }},
        ChangeCase{"Added",
                   [](TwinScene&, Board& b) {
                       Node& ball = b.tiles[0]->AddChild("Ball");
                       ball.AddSprite().SetFrame(WholeFrame(RoundTile(16, kBlue)));
                   }},
        ChangeCase{"Removed", [](TwinScene&, Board& b) { b.tiles[1]->Destroy(); }},
        ChangeCase{"Hidden", [](TwinScene&, Board& b) { b.tiles[0]->SetActive(false); }},
        ChangeCase{"Reordered", [](TwinScene&, Board& b) { b.tiles[2]->SetSiblingIndex(0); }},
        ChangeCase{"Reparented", [](TwinScene&, Board& b) { b.tiles[0]->Find("Text")->SetParent(*b.tiles[2]); }},
        ChangeCase{"ParentSize", [](TwinScene&, Board& b) { b.label->SetSize({600, 200}); }},
        ChangeCase{"DrawnAbove", [](TwinScene&, Board& b) {
            b.tiles[0]->SetSortingOrder(5);
            ShiftX(*b.tiles[0], 0.5f);
        }}),
    [](const auto& info) { return std::string(info.param.name); });

// A still scene draws from the same faces and texts frame after frame, longer than any entry is kept idle:
// none of them goes while it is drawn (the sources of faces may), and a later change draws what a full
// redraw draws.
TEST(SceneDamage, AStillSceneKeepsTheImagesItsCallsDraw) {
    TwinScene scene;
    Board board(scene);
    for (int frame = 0; frame < 5; ++frame) scene.Step();
    SceneRenderer::CacheStats before = scene.damagedRenderer.Stats();
    ASSERT_GT(before.faces, 0u);
    ASSERT_GT(before.texts, 0u);
    for (uint64_t frame = 0; frame < render::kSmallIdleFrames + render::kIdleFrames; ++frame)
        ASSERT_TRUE(scene.Step().Empty());
    SceneRenderer::CacheStats after = scene.damagedRenderer.Stats();
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_EQ(after.texts, before.texts);
    ShiftY(*board.tiles[1], 0.3f);
    EXPECT_FALSE(scene.Step().Empty());
    EXPECT_TRUE(scene.Same());
}

TEST(SceneDamage, AMovedCameraRedrawsTheWholeWorld) {
    TwinScene scene;
    Board board(scene);
    for (int frame = 0; frame < 4; ++frame) scene.Step();
    scene.camera.position.x += 1;
    EXPECT_TRUE(scene.Step().whole);
    EXPECT_TRUE(scene.Same());
}

// The idle hint: every tile of a group springs out and back for ever. Each damage-drawn frame must equal the
// full redraw, so a tile shrinking from its largest size leaves no trail; and the frame after the largest
// size must have redrawn all of that extent.
TEST(SceneDamage, APulsingTileIsRedrawnOverItsLargestExtentWithoutTrails) {
    TwinScene scene;
    Board board(scene);
    Tweener tweens;
    Node& tile = *board.tiles[1];
    tweens.PunchScale(tile, {0.35f, 0.35f, 0}, 0.5, 1, 0.f).SetLoops(-1, LoopType::Restart);
    // A path light turning on another tile and a label fading out again and again.
    Node& light = board.tiles[2]->AddChild("Light");
    light.AddSprite().SetFrame(WholeFrame(SolidTexture(12, 4, kYellow)));
    tweens.RotateZ(light, -360.f, 2.0).SetRelative().SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
    board.label->AddCanvasGroup();
    tweens.FadeGroup(*board.label, 0.2f, 0.4).SetLoops(-1, LoopType::Restart);

    float lastScale = 1.f;
    bool growing = false;
    int checkedPeaks = 0;
    for (int frame = 0; frame < 150; ++frame) {
        tweens.Update(1.0 / 60);
        SceneRenderer::Damage d = scene.Step();
        ASSERT_TRUE(scene.Same()) << "frame " << frame;
        float s = tile.Scale().x;
        if (growing && s < lastScale) {
            // 48 pixels per unit, a tile one unit wide centred at (135, 240), its corner and size rounded to
            // whole pixels as it is drawn.
            int size = static_cast<int>(std::lround(48 * lastScale));
            int x = static_cast<int>(std::lround(135 - 24 * lastScale));
            int y = static_cast<int>(std::lround(240 - 24 * lastScale));
            SDL_Rect largest{x, y, size, size};
            bool covered = d.whole;
            for (const RectI& r : d.rects) {
                SDL_Rect rr{r.x, r.y, r.w, r.h}, inside;
                covered = covered || (SDL_IntersectRect(&rr, &largest, &inside) && SDL_RectEquals(&inside, &largest));
            }
            EXPECT_TRUE(covered) << "frame " << frame << ": the damage misses the tile at scale " << lastScale;
            ++checkedPeaks;
        }
        growing = s > lastScale;
        lastScale = s;
    }
    EXPECT_GE(checkedPeaks, 3);
}

// A tile under the base layer moves while another pulses above it: the layer is made again over the calls
// above the move, grows over a change beside it, and every frame still equals a full redraw.
TEST(SceneDamage, AChangeInsideTheBaseLayerDrawsAsAFullRedrawDraws) {
    TwinScene scene;
    Board board(scene);
    Tweener tweens;
    tweens.PunchScale(*board.tiles[1], {0.35f, 0.35f, 0}, 0.5, 1, 0.f).SetLoops(-1, LoopType::Restart);
    for (int frame = 0; frame < 40; ++frame) {
        tweens.Update(1.0 / 60);
        if (frame >= 20) ShiftY(*board.tiles[0], 0.02f);
        // A change beside the layer, while it is new: the layer must grow over it.
        if (frame >= 23) ShiftY(*board.tiles[2], -0.05f);
        if (frame >= 32) ShiftX(*board.panel, 0.01f);
        scene.Step();
        ASSERT_TRUE(scene.Same()) << "frame " << frame;
    }
}

// Tiles falling across most of the screen over a still board: frames drawn whole from the board's base layer
// equal full redraws.
TEST(SceneDamage, LargeChangesOverAStillBoardDrawAsAFullRedrawDraws) {
    TwinScene scene;
    Board board(scene);
    Tweener tweens;
    Node& cover = scene.world.AddChild("Cover");
    Sprite& sprite = cover.AddSprite();
    sprite.SetFrame(WholeFrame(RoundTile(40, kBlue), 6));  // wider than the screen
    cover.SetPosition({0, 6, 0});
    tweens.MoveY(cover, -6.f, 1.0);
    for (int frame = 0; frame < 70; ++frame) {
        tweens.Update(1.0 / 60);
        scene.Step();
        ASSERT_TRUE(scene.Same()) << "frame " << frame;
    }
}

// Two sheets moving at the top and bottom change more than half the screen: they are redrawn apart, not with
// the band between them or the whole screen.
TEST(SceneDamage, ChangesOverMostOfTheScreenRedrawOnlyWhereTheyAre) {
    TwinScene scene;
    Board board(scene);
    std::vector<Node*> sheets;
    for (float y : {3.4f, -3.4f}) {
        Node& sheet = scene.world.AddChild("Sheet");
        Sprite& sprite = sheet.AddSprite();
        sprite.SetFrame(WholeFrame(SolidTexture(10, 6, kBlue), 2));  // 5 x 3 units
        sheet.SetPosition({0, y, 0});
        sheets.push_back(&sheet);
    }
    for (int frame = 0; frame < 4; ++frame) scene.Step();
    for (int frame = 0; frame < 5; ++frame) {
        for (Node* sheet : sheets) ShiftY(*sheet, -0.05f);
        SceneRenderer::Damage d = scene.Step();
        ASSERT_TRUE(scene.Same()) << "frame " << frame;
        EXPECT_FALSE(d.whole);
        EXPECT_EQ(d.rects.size(), 2u);
        int64_t area = 0;
        for (const RectI& r : d.rects) {
            area += int64_t{r.w} * r.h;
            EXPECT_FALSE(r.y <= TwinScene::kHeight / 2 && r.y + r.h > TwinScene::kHeight / 2)
                << "the band between the sheets is not redrawn";
        }
        EXPECT_GT(area * 2, int64_t{TwinScene::kWidth} * TwinScene::kHeight) << "the sheets cover most of the screen";
    }
}

// A particle born under the board while a label changes at the other end of the frame's calls: the tiles
// drawn between them are unchanged and not redrawn, then or when the particle goes.
TEST(SceneDamage, ACallBornOrGoneAmongUnchangedOnesRedrawsOnlyItself) {
    TwinScene scene;
    Board board(scene);
    for (int frame = 0; frame < 4; ++frame) scene.Step();
    ASSERT_TRUE(scene.Step().Empty());
    auto tilesUntouched = [&](const SceneRenderer::Damage& d) {
        SDL_Rect tiles{80, 200, 110, 80};  // the three tiles across the middle
        for (const RectI& r : d.rects) {
            SDL_Rect rr{r.x, r.y, r.w, r.h};
            if (SDL_HasIntersection(&rr, &tiles)) return false;
        }
        return !d.Empty();
    };
    Node& spark = board.backdrop->AddChild("Spark");
    spark.SetPosition({-2, -4, 0});
    spark.AddSprite().SetFrame(WholeFrame(RoundTile(16, kYellow)));
    board.label->GetText()->SetColor({1, 1, 0, 1});
    EXPECT_TRUE(tilesUntouched(scene.Step()));
    EXPECT_TRUE(scene.Same());
    spark.Destroy();
    board.label->GetText()->SetColor({1, 1, 1, 1});
    EXPECT_TRUE(tilesUntouched(scene.Step()));
    EXPECT_TRUE(scene.Same());
}

TEST(SceneDamage, ADiscardedTargetIsDrawnWholeWhenAnythingChanged) {
    TwinScene scene;
    Board board(scene);
    auto render = [&] {
        return scene.damagedRenderer.Render(scene.world, scene.camera, scene.ui, scene.uiCamera, TwinScene::kClear,
                                            Target::Discarded);
    };
    for (int frame = 0; frame < 4; ++frame) render();
    EXPECT_TRUE(render().Empty());
    ShiftX(*board.tiles[0], 0.1f);
    EXPECT_TRUE(render().whole);
}

}  // namespace
