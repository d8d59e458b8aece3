/*
 * Checks how the board is fitted to the screen: the row count chosen from the screen's shape, the
 * camera framing, the backdrop tiles and outline, and the themed background picture. The first
 * test calls the classifier directly with screen sizes. The others start a board, which sets up
 * camera, outline and background together, and then read the resulting scene nodes. Distances are
 * in world units with cells 1.8 wide. Theme changes are followed over time, because a cross-fade
 * keeps two pictures alive until it ends.
 */
#include "game/board/AdapScreenHelper.h"
#include "tests/game/board/BoardFixture.h"

#include <SDL.h>
#include <spdlog/fmt/fmt.h>

#include <cmath>
#include <utility>

using namespace pm;
using namespace pm::boardtest;

namespace {

class ScreenFitTest : public BoardFixture {};

}  // namespace

// The cases turn on height divided by width, not on size: 1080x1920 and 720x1280 are both 1.78 and
// give the same answer. Taller shapes gain a row somewhere between 1.85 (2000) and 2.0 (2160).
// Wider ones lose rows: 1.67 keeps 6, while 1.6 and 1.33 keep 5. The top offset of -60 goes with
// the 8-row cases.
TEST(AdapScreenHelperTest, ScreenShapeGivesTypeRowsAndTopOffset) {
    struct Case {
        int width, height;
        ScreenType type;
        int row;
        Vec2 topMove;
    };
    const Case cases[] = {
        {1080, 1920, ScreenType::ERefrence, 7, {0, 0}},
        {720, 1280, ScreenType::ERefrence, 7, {0, 0}},
        {1080, 2400, ScreenType::EMoreHeight, 8, {0, -60}},
        {1080, 2160, ScreenType::EMoreHeight, 8, {0, -60}},  // 18:9
        {1080, 2000, ScreenType::EMoreHeight, 7, {0, 0}},
        {1536, 2048, ScreenType::EMoreWidth, 5, {0, 0}},  // 4:3
        {1200, 1920, ScreenType::EMoreWidth, 5, {0, 0}},  // 16:10
        {1080, 1800, ScreenType::EMoreWidth, 6, {0, 0}},
    };
    for (const Case& c : cases) {
        const ScreenFit fit = AdapScreenHelper::Classify(c.width, c.height);
        // The size is added to the message because the loop would otherwise not tell which case
        // failed.
        EXPECT_EQ(fit.ScreenType, c.type) << c.width << "x" << c.height;
        EXPECT_EQ(fit.Row, c.row) << c.width << "x" << c.height;
        EXPECT_EQ(fit.TopMove, c.topMove) << c.width << "x" << c.height;
    }
}

// Five columns of 1.8 give the width of 9 and seven rows give 12.6, so the board's centre is (4.5,
// 6.3). The camera sits 0.7 above that centre, at 7.0, and shows 17.2 units of height, twice its
// half height.
TEST_F(ScreenFitTest, TheCameraFramesASeventeenByNineBoardAtHalfHeight8Point6) {
    StageController& stage = w->StartBoard(Cells(NoMoveValues()));
    const Bounds view = stage.GetView();
    ExpectNear(view.center, {4.5f, 6.3f, 0});
    EXPECT_FLOAT_EQ(view.size.x, 9.f);
    EXPECT_FLOAT_EQ(view.size.y, 12.6f);
    EXPECT_EQ(AdapScreenHelper::ScreenType(), ScreenType::ERefrence);
    EXPECT_FLOAT_EQ(w->camera.orthographicSize, 8.6f);
    EXPECT_FLOAT_EQ(w->camera.position.x, 4.5f);
    EXPECT_FLOAT_EQ(w->camera.position.y, 7.0f);
    EXPECT_EQ(w->camera.position.z, 0.f);

    ICamera& camera = w->registry.Get<ICamera>();
    // Pixel (540, 960) is the middle of a 1080 by 1920 screen, so it has to land on the camera's
    // own x and y.
    const Vec3 centre = camera.GameScreenToWorldPoint({540, 960, 0});
    EXPECT_FLOAT_EQ(centre.x, 4.5f);
    EXPECT_FLOAT_EQ(centre.y, 7.0f);
    // The UI canvas's centre is the screen's centre, so it lands on the camera too.
    const Vec3 fromUi = camera.UIScreenToWorldPoint({0, 0, 0});
    EXPECT_FLOAT_EQ(fromUi.x, 4.5f);
    EXPECT_FLOAT_EQ(fromUi.y, 7.0f);
}

// Hidden tiles exist too, so a lookup by name works for all 35. Those with an even sum of column
// and row are shown, which makes 18 of the 35.
TEST_F(ScreenFitTest, BackdropHasOneTilePerCellEveryOtherShownWithMirroredCorners) {
    w->StartBoard(Cells(NoMoveValues()));
    Node& outline = w->Resolution().Outline()->Root();
    ExpectNear(outline.Position(), {4.5f, 6.3f, 1.f});
    int tiles = 0, visible = 0;
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 5; ++c) {
            // Names put the column first, and their row counts down from the top, against the
            // board's own upward count. Tile "0_0" therefore sits at (0.9, 11.7), over board cell
            // (0, 6).
            Node* tile = outline.Find(fmt::format("{}_{}", c, r));
            ASSERT_NE(tile, nullptr);
            ++tiles;
            visible += tile->ActiveSelf() ? 1 : 0;
            EXPECT_EQ(tile->ActiveSelf(), (c + r) % 2 == 0);
            // Row r from the top lines up with board row 6 - r.
            const Vec2 world = tile->WorldPosition();
            EXPECT_NEAR(world.x, c * 1.8f + 0.9f, 1e-4);
            EXPECT_NEAR(world.y, (6 - r) * 1.8f + 0.9f, 1e-4);
            EXPECT_FLOAT_EQ(tile->Scale().x, 0.8823529f);
        }
    }
    EXPECT_EQ(tiles, 35);
    EXPECT_EQ(visible, 18);
    struct Corner {
        const char* name;
        bool flipX, flipY;
    };
    // One corner picture serves all four corners: the right column flips it in x, the bottom row
    // in y. The index sums 0, 4, 6 and 10 are all even, so none of the corners falls on a hidden
    // tile.
    for (Corner corner : {Corner{"0_0", false, false}, Corner{"4_0", true, false}, Corner{"0_6", false, true},
                          Corner{"4_6", true, true}}) {
        const Sprite& sprite = *outline.Find(corner.name)->GetSprite();
        EXPECT_EQ(sprite.Frame().name, "board_tile_corner") << corner.name;
        EXPECT_EQ(sprite.FlipX(), corner.flipX) << corner.name;
        EXPECT_EQ(sprite.FlipY(), corner.flipY) << corner.name;
    }
    // A tile on the edge but not in a corner, and one inside the board, both take the plain
    // picture.
    EXPECT_EQ(outline.Find("2_0")->GetSprite()->Frame().name, "board_tile");
    EXPECT_EQ(outline.Find("1_1")->GetSprite()->Frame().name, "board_tile");
}

TEST_F(ScreenFitTest, OutlineIsTheArtNineSlicedToTheViewBox) {
    w->StartBoard(Cells(NoMoveValues()));
    Node& root = w->Resolution().Outline()->Root();
    const Sprite& outline = *root.Find("Outline")->GetSprite();
    const Sprite& art = *root.Find("OutlineArt")->GetSprite();
    // Nine-slicing stretches the middle and leaves the borders alone, so the sprite can take the
    // exact board size without distorting its corners.
    ExpectNear(outline.Size(), {9.f, 12.6f});
    ASSERT_TRUE(outline.Frame());
    // The art itself, not a copy made at some fixed density: the renderer bakes it at the window's.
    EXPECT_EQ(outline.Frame().texture, art.Frame().texture);
    EXPECT_EQ(outline.Frame().rect, art.Frame().rect);
    // The border is counted in the art's pixels; dividing by the frame's pixels per unit turns it
    // into world units for the comparison below.
    const int b = BoardBg::kOutlineBorderPixels;
    EXPECT_EQ(outline.Border(), (SliceBorder{b, b, b, b}));
    // The corners keep the width of the corner tiles' rounding.
    EXPECT_FLOAT_EQ(b / outline.Frame().pixelsPerUnit, BoardBg::kOutlineBorderUnits);
}

TEST_F(ScreenFitTest, BackgroundCoversTheCameraAndCrossFadesToTheNextTheme) {
    w->StartBoard(Cells(NoMoveValues()));
    ResolutionController& resolution = w->Resolution();
    Node* first = resolution.CurrentBackground();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSprite()->Frame().name, "bg1");
    EXPECT_TRUE(first->ActiveSelf());
    // 192 pixels at 100 per unit fill the camera's 17.2 units of height.
    EXPECT_NEAR(first->Scale().x, 17.2f / 1.92f, 1e-4);
    EXPECT_EQ(resolution.BackgroundRoot()->Position(), w->camera.position);
    // Sibling order is drawing order: the background comes first and the outline straight after
    // it, so the picture cannot cover the board.
    EXPECT_EQ(resolution.BackgroundRoot()->SiblingIndex(), 0u);
    EXPECT_EQ(resolution.Outline()->Root().SiblingIndex(), 1u);

    // Midway through the fade both pictures are partly transparent and the old one still counts as
    // current. Code that asks for the current background during a fade gets the outgoing node.
    resolution.SetTheme(2, true);
    w->RunFor(500);
    EXPECT_EQ(resolution.CurrentBackground(), first);
    Node* second = resolution.BackgroundRoot()->Child(1);
    EXPECT_TRUE(second->ActiveSelf());
    EXPECT_GT(second->GetSprite()->Color().a, 0.f);
    EXPECT_LT(second->GetSprite()->Color().a, 1.f);
    EXPECT_LT(first->GetSprite()->Color().a, 1.f);

    // By 1100 in total the fade is over: the second node becomes current, and the first is hidden
    // and gives up its frame. Its picture has also left the loader's cache, so past themes do not
    // pile up in memory.
    w->RunFor(600);
    EXPECT_EQ(resolution.CurrentBackground(), second);
    EXPECT_EQ(second->GetSprite()->Frame().name, "bg2");
    EXPECT_FLOAT_EQ(second->GetSprite()->Color().a, 1.f);
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_FALSE(first->GetSprite()->Frame());
    EXPECT_FALSE(w->loader.IsCached("Dynamic/bg1"));
    EXPECT_TRUE(w->loader.IsCached("Dynamic/bg2"));

    // Without animation the change is complete when the call returns, with no frame run. It reuses
    // the current node instead of moving to the other one, and bg2 leaves the cache at once.
    resolution.SetTheme(1, false);
    EXPECT_EQ(resolution.CurrentBackground(), second);
    EXPECT_EQ(second->GetSprite()->Frame().name, "bg1");
    EXPECT_FALSE(w->loader.IsCached("Dynamic/bg2"));
}

TEST_F(ScreenFitTest, AThemeWithoutAPictureKeepsTheCurrentOne) {
    w->StartBoard(Cells(NoMoveValues()));
    // The capture has to exist before the theme is set, because the load error is logged during
    // that call.
    Log::Capture capture;
    w->Resolution().SetTheme(5, true);
    EXPECT_TRUE(capture.ContainsError("Dynamic/bg5"));
    // This waits as long as a full cross-fade takes, so a swap or a release that came late would
    // still be noticed.
    w->RunFor(1100);
    EXPECT_EQ(w->Resolution().CurrentBackground()->GetSprite()->Frame().name, "bg1");
    EXPECT_TRUE(w->loader.IsCached("Dynamic/bg1"));
}

TEST_F(ScreenFitTest, StartsOnTheStoredTheme) {
    // The theme has to be stored before the board starts, since the start picks the first picture.
    w->global.themeId = 2;
    w->StartBoard(Cells(NoMoveValues()));
    EXPECT_EQ(w->Resolution().CurrentBackground()->GetSprite()->Frame().name, "bg2");
}
