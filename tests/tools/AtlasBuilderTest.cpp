/*
 * Tests atlas building and SVG rendering on real files. The fixture gives each test its own
 * temporary folder, where the test writes small one-colour PNGs or drawings; the results are then
 * judged by reading single pixels back as 0xAARRGGBB numbers. Failures are expected as
 * std::runtime_error.
 */
#include "tools/artgen/AtlasBuilder.h"
#include "tools/artgen/CairoImage.h"
#include "tools/artgen/SvgRasterizer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace pm {
namespace {

namespace fs = std::filesystem;

class ArtgenFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps tests that run at the same time from sharing, and deleting, one
        // folder.
        _dir = fs::temp_directory_path() / ("artgen-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    std::string Path(const std::string& name) const { return (_dir / name).string(); }

    // A w x h PNG filled with one opaque colour.
    std::string SolidPng(const std::string& name, int w, int h, double r, double g, double b) const {
        CairoImage image(w, h);
        cairo_t* cr = cairo_create(image.Surface());
        // Without an alpha argument the paint is opaque, so cairo's premultiplied pixels hold the
        // colour unchanged: 1, 0, 0 is stored as 0xffff0000.
        cairo_set_source_rgb(cr, r, g, b);
        cairo_paint(cr);
        cairo_destroy(cr);
        image.WritePng(Path(name));
        return Path(name);
    }

    fs::path _dir;
};

// ARGB32 pixel at (x, y) as 0xAARRGGBB.
uint32_t Pixel(const CairoImage& image, int x, int y) {
    // Pending drawing has to reach the pixel memory before it is read directly.
    cairo_surface_flush(image.Surface());
    // The stride counts bytes and may include row padding, so the row is found in bytes and only
    // then is x counted in 32-bit pixels.
    const unsigned char* row = cairo_image_surface_get_data(image.Surface()) +
                               y * cairo_image_surface_get_stride(image.Surface());
    return reinterpret_cast<const uint32_t*>(row)[x];
}

TEST_F(ArtgenFiles, AtlasIndexNamesEveryRectAndTheImageHoldsItsPixels) {
    const std::vector<AtlasSprite> sprites{{"1", SolidPng("a.png", 40, 30, 1, 0, 0)},
                                           {"pp", SolidPng("b.png", 20, 50, 0, 1, 0)},
                                           {"am", SolidPng("c.png", 10, 10, 0, 0, 1)}};
    AtlasBuilder::Build(sprites, Path("atlas.png"), Path("atlas.json"), "AtlasBlock.png", 2, 1024);

    std::ifstream in(Path("atlas.json"));
    // ordered_json keeps the keys as they stand in the file. Plain json would sort them to "1",
    // "am", "pp", and the order check below would fail.
    const nlohmann::ordered_json index = nlohmann::ordered_json::parse(in);
    EXPECT_EQ(index["image"], "AtlasBlock.png");
    // Fatal on a mismatch, because the loop indexes arrays of three with i.
    ASSERT_EQ(index["sprites"].size(), 3u);
    const uint32_t colours[] = {0xffff0000, 0xff00ff00, 0xff0000ff};
    const int sizes[][2] = {{40, 30}, {20, 50}, {10, 10}};
    const CairoImage atlas = CairoImage::LoadPng(Path("atlas.png"));
    size_t i = 0;
    for (const auto& [name, rect] : index["sprites"].items()) {
        EXPECT_EQ(name, sprites[i].name) << "sprites keep the order given";
        EXPECT_EQ(rect["w"], sizes[i][0]);
        EXPECT_EQ(rect["h"], sizes[i][1]);
        EXPECT_EQ(rect["pivotX"], 0.5);
        EXPECT_EQ(rect["pivotY"], 0.5);
        const int x = rect["x"], y = rect["y"], w = rect["w"], h = rect["h"];
        // Two opposite corners show that the picture fills its rect: for the 40 x 30 sprite they
        // are (x, y) and (x + 39, y + 29).
        EXPECT_EQ(Pixel(atlas, x, y), colours[i]) << name;
        EXPECT_EQ(Pixel(atlas, x + w - 1, y + h - 1), colours[i]) << name;
        // The padding of 2 puts each rect at x >= 2, so x - 1 is inside the image. The shift
        // leaves just the alpha byte.
        EXPECT_EQ(Pixel(atlas, x - 1, y) >> 24, 0u) << name << ": padding stays transparent";
        ++i;
    }
}

// The first call fails on the repeated name although its PNG is readable; the second has a unique
// name but no file.
TEST_F(ArtgenFiles, AtlasRejectsDuplicateNamesAndMissingFiles) {
    const std::string png = SolidPng("a.png", 8, 8, 1, 1, 1);
    EXPECT_THROW(AtlasBuilder::Build({{"1", png}, {"1", png}}, Path("x.png"), Path("x.json"), "x.png", 2, 256),
                 std::runtime_error);
    EXPECT_THROW(AtlasBuilder::Build({{"1", Path("none.png")}}, Path("x.png"), Path("x.json"), "x.png", 2, 256),
                 std::runtime_error);
}

TEST_F(ArtgenFiles, RasterizerFitsTheViewBoxAndResolvesReferencesBesideTheDrawing) {
    // The temporary stream closes at the end of this statement, so parts.svg is complete on disk
    // before Render() needs it.
    std::ofstream(Path("parts.svg")) << R"(<svg xmlns="http://www.w3.org/2000/svg"><defs>
        <rect id="half" width="5" height="10" fill="#00ff00"/></defs></svg>)";
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">
        <rect width="10" height="10" fill="#ff0000"/><use href="parts.svg#half"/></svg>)";
    // A 10-unit view box on 40 pixels scales by 4. The green rect, 5 units wide, covers x 0 to 19
    // and red remains from 20 on, so the samples at x = 5 and x = 35 lie well away from the
    // blended edge.
    const CairoImage image = SvgRasterizer::Render(svg, _dir.string(), 40, 40);
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(Pixel(image, 5, 20), 0xff00ff00u);
    EXPECT_EQ(Pixel(image, 35, 20), 0xffff0000u);
}

TEST_F(ArtgenFiles, RasterizerReportsBrokenSvg) {
    // The first drawing is cut off in its opening tag; the second is well-formed but asks for a
    // width of 0.
    EXPECT_THROW(SvgRasterizer::Render("<svg", _dir.string(), 10, 10), std::runtime_error);
    EXPECT_THROW(SvgRasterizer::Render("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", _dir.string(), 0, 10),
                 std::runtime_error);
}

}  // namespace
}  // namespace pm
