/*
 * Checks the packer by properties instead of fixed positions: for each set of sizes, the
 * rectangles must keep their size, stay inside the image with the padding around them and keep
 * clear of each other. Separate tests pin the exact image size for equal tiles and the inputs that
 * must throw.
 */
#include "tools/artgen/AtlasPacker.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <vector>

namespace pm {
namespace {

// The name becomes the suffix of the test's name, where googletest accepts only letters, digits
// and underscores.
struct PackCase {
    const char* name;
    std::vector<PackSize> sizes;
    int padding;
};

// googletest finds this overload by argument type and prints the case's name in messages instead
// of its raw bytes.
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class AtlasPackerTest : public ::testing::TestWithParam<PackCase> {};

// Rectangles grown by the padding on every side must not intersect.
bool Overlap(const PackRect& a, const PackRect& b, int padding) {
    // The padding in each comparison demands a gap of at least that size. With padding 2 and a at
    // x = 2, w = 10, a neighbour at x = 14 is clear (14 < 14 is false), while one at 13 in the
    // same rows overlaps.
    return a.x < b.x + b.w + padding && b.x < a.x + a.w + padding && a.y < b.y + b.h + padding &&
           b.y < a.y + a.h + padding;
}

TEST_P(AtlasPackerTest, PlacesEverySpriteInsideWithoutOverlap) {
    const PackCase& c = GetParam();
    const PackResult result = AtlasPacker::Pack(c.sizes, c.padding, 4096);
    // Fatal on a mismatch, because the loop reads result.rects by the index of the size.
    ASSERT_EQ(result.rects.size(), c.sizes.size());
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        const PackRect& r = result.rects[i];
        // Comparing by index also shows that results come back in input order, whatever order they
        // were placed in.
        EXPECT_EQ(r.w, c.sizes[i].w) << "sprite " << i;
        EXPECT_EQ(r.h, c.sizes[i].h) << "sprite " << i;
        EXPECT_GE(r.x, c.padding) << "sprite " << i;
        EXPECT_GE(r.y, c.padding) << "sprite " << i;
        EXPECT_LE(r.x + r.w + c.padding, result.width) << "sprite " << i;
        EXPECT_LE(r.y + r.h + c.padding, result.height) << "sprite " << i;
        // Overlap() is symmetric, so starting at i + 1 tests each pair once.
        for (size_t j = i + 1; j < c.sizes.size(); ++j)
            EXPECT_FALSE(Overlap(r, result.rects[j], c.padding)) << "sprites " << i << " and " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, AtlasPackerTest,
    ::testing::Values(PackCase{"one", {{200, 200}}, 2},
                      PackCase{"block_atlas", {{200, 200}, {200, 200}, {200, 200}, {200, 200}, {200, 200},
                                               {200, 200}, {200, 200}, {200, 200}, {200, 200}, {200, 200},
                                               {200, 200}, {200, 200}, {200, 200}, {72, 72}},
                               2},
                      PackCase{"mixed", {{10, 300}, {300, 10}, {64, 64}, {1, 1}, {128, 32}, {32, 128}, {90, 91}}, 3},
                      PackCase{"no_padding", {{16, 16}, {16, 16}, {8, 24}, {24, 8}}, 0}),
    [](const ::testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

TEST(AtlasPackerLimits, KeepsTheAtlasSquarishForEqualTiles) {
    const std::vector<PackSize> tiles(16, PackSize{100, 100});
    const PackResult result = AtlasPacker::Pack(tiles, 2, 4096);
    // Four columns need 4 * 102 + 2 = 410 pixels, and so do the four rows. Three columns would
    // need six rows, 614 high, and five columns a width of 512, so 410 is the shortest longest
    // side.
    EXPECT_EQ(result.width, 4 * 102 + 2);
    EXPECT_EQ(result.height, 4 * 102 + 2);
}

TEST(AtlasPackerLimits, RejectsWhatCannotBePacked) {
    EXPECT_THROW(AtlasPacker::Pack({}, 2, 4096), std::runtime_error);
    EXPECT_THROW(AtlasPacker::Pack({{0, 10}}, 2, 4096), std::runtime_error);
    EXPECT_THROW(AtlasPacker::Pack({{10, -1}}, 2, 4096), std::runtime_error);
    // A 100-pixel sprite needs 2 + 100 + 2 = 104, so 103 is the largest limit that must fail.
    EXPECT_THROW(AtlasPacker::Pack({{100, 100}}, 2, 103), std::runtime_error);
    EXPECT_NO_THROW(AtlasPacker::Pack({{100, 100}}, 2, 104));
}

}  // namespace
}  // namespace pm
