// Every set of row loops this processor runs against the one-pixel formulas and the one-sample sampler:
// every length around the vector widths, pointers off their alignment, pixels clear, opaque and between,
// and nothing written outside the row.
#include "engine/platform/CanvasKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace pm;

namespace {

constexpr uint32_t kGuard = 0x5a5a5a5au;
constexpr int kMaxLength = 67;
constexpr int kSlack = 16;

class EachKernelSet : public testing::TestWithParam<canvas::KernelSet> {
protected:
    void SetUp() override {
        kernels = canvas::KernelsOf(GetParam());
        if (!kernels) GTEST_SKIP() << canvas::NameOf(GetParam()) << " does not run here";
    }
    const canvas::RowKernels* kernels = nullptr;
};

// Premultiplied pixels: rows wholly clear, wholly opaque, of random alphas, or of runs of each (so that
// vector blocks take their shortcuts and the runs straddle the blocks).
class Rows {
public:
    explicit Rows(unsigned seed) : _engine(seed) {}

    uint32_t Pixel(uint32_t a) {
        auto c = [&] { return canvas::Mul255(Next() % 256, a); };
        return a << 24 | c() << 16 | c() << 8 | c();
    }

    std::vector<uint32_t> Row(int n, int kind) {
        std::vector<uint32_t> row(static_cast<size_t>(n));
        uint32_t runAlpha = 0;
        for (int i = 0; i < n; ++i) {
            if (i % 5 == 0) runAlpha = std::array<uint32_t, 3>{0, 255, Next() % 256}[Next() % 3];
            uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? Next() % 256 : runAlpha;
            row[static_cast<size_t>(i)] = Pixel(a);
        }
        return row;
    }

    uint32_t Next() { return static_cast<uint32_t>(_engine()); }

private:
    std::mt19937 _engine;
};

// `row` placed `offset` pixels into a guarded buffer.
std::vector<uint32_t> Placed(const std::vector<uint32_t>& row, int offset) {
    std::vector<uint32_t> buffer(row.size() + kSlack, kGuard);
    std::copy(row.begin(), row.end(), buffer.begin() + offset);
    return buffer;
}

// What a loop should leave in a guarded buffer: `expected` in the row, the guard everywhere else.
void ExpectRow(const std::vector<uint32_t>& buffer, const std::vector<uint32_t>& expected, int offset,
               const std::string& what) {
    for (size_t i = 0; i < buffer.size(); ++i) {
        bool inside = i >= static_cast<size_t>(offset) && i < offset + expected.size();
        uint32_t want = inside ? expected[i - static_cast<size_t>(offset)] : kGuard;
        ASSERT_EQ(buffer[i], want) << what << ", length " << expected.size() << ", offset " << offset << ", at "
                                   << static_cast<int>(i) - offset;
    }
}

TEST_P(EachKernelSet, BlendsFillsAndModulatesAsTheOnePixelFormulas) {
    Rows rows(7);
    const std::vector<canvas::Modulation> modulations = {
        canvas::ModulationOf(255, 255, 255, 255), canvas::ModulationOf(200, 90, 255, 170),
        canvas::ModulationOf(10, 255, 128, 255), canvas::ModulationOf(255, 255, 255, 0)};
    for (int n = 0; n <= kMaxLength; ++n)
        for (int kind = 0; kind < 4; ++kind)
            for (auto [to, from] : {std::pair{0, 0}, {1, 3}, {3, 1}, {2, 2}}) {
                std::vector<uint32_t> src = rows.Row(n, kind), dst = rows.Row(n, (kind + 2) % 4);
                const auto source = Placed(src, from);
                const uint32_t* s = source.data() + from;

                std::vector<uint32_t> want(src.size());
                auto d = Placed(dst, to);
                kernels->blendRow(d.data() + to, s, n);
                for (int i = 0; i < n; ++i) want[i] = canvas::Over(src[i], dst[i]);
                ExpectRow(d, want, to, "blend");

                for (const canvas::Modulation& m : modulations) {
                    d = Placed(dst, to);
                    kernels->blendModulatedRow(d.data() + to, s, n, m);
                    for (int i = 0; i < n; ++i) want[i] = canvas::Over(canvas::Modulate(src[i], m), dst[i]);
                    ExpectRow(d, want, to, "modulated blend by " + std::to_string(m.r) + "," + std::to_string(m.a));

                    d = Placed(dst, to);
                    kernels->modulatedRow(d.data() + to, s, n, m);
                    for (int i = 0; i < n; ++i) want[i] = canvas::Modulate(src[i], m);
                    ExpectRow(d, want, to, "modulated copy by " + std::to_string(m.r) + "," + std::to_string(m.a));
                }

                for (uint32_t color : {0u, 0xff123456u, 0x80402010u, rows.Pixel(rows.Next() % 256)}) {
                    d = Placed(dst, to);
                    kernels->blendFillRow(d.data() + to, n, color);
                    for (int i = 0; i < n; ++i) want[i] = canvas::Over(color, dst[i]);
                    ExpectRow(d, want, to, "blended fill");

                    d = Placed(dst, to);
                    kernels->fillRow(d.data() + to, n, color);
                    ExpectRow(d, std::vector<uint32_t>(src.size(), color), to, "fill");
                }
            }
}

// Lines along rows and turned, shrinking, enlarging and backwards, that leave the rectangle on every side so
// that its edges repeat, in a narrow rectangle and in one wide enough for whole vector blocks inside it.
TEST_P(EachKernelSet, SamplesAsTheOneSampleLoop) {
    constexpr int kStride = 41;
    std::mt19937 engine(11);
    std::vector<uint32_t> pixels(kStride * 7);
    for (uint32_t& p : pixels) p = static_cast<uint32_t>(engine());
    struct Line {
        int32_t u, v, du, dv;
    };
    const std::vector<Line> lines = {
        {0x8000, 0x18000, 0x10000, 0},         // along a row, half a texel in
        {-0x38000, 0x24c00, 0x9a00, 0},        // from left of the rectangle to its right, shrunk
        {0x1c000, -0x50000, 0x1e000, 0},       // above the rectangle, enlarged the other way
        {0x70000, 0x60000, -0x13000, 0},       // backwards, below it
        {-0x20000, -0x20000, 0xb500, 0xb500},  // diagonally through it
        {0x80000, -0x10000, -0x7000, 0x16000}, // turned, crossing the top and the bottom
        {0x30000, 0x30000, 0, 0x3000},         // down a column
        {-0x28000, 0x34000, 0xe666, 0},        // from left of the rectangle, shrunk a little
        {0x1000, 0x28000, 0x10000, 0},         // at its own size, off the texel centres
        {0x71000, 0x28000, 0x10000, 0},        // the same, with a vector block ending on the last column
        {0x248000, 0x14000, -0xc000, 0},       // backwards from its right, enlarged
        {0x20000, 0x2c000, 0x20000, 0},        // halved
    };
    for (int right : {7, 39})
        for (const Line& line : lines)
            for (int n = 0; n <= kMaxLength; ++n)
                for (int offset : {0, 1, 3}) {
                    canvas::SampleLine l{pixels.data(), kStride, 1, 1, right, 6, line.u, line.v, line.du, line.dv};
                    std::vector<uint32_t> plain(static_cast<size_t>(n));
                    canvas::SampleRowPlain(l, plain.data(), n);
                    auto out = Placed(std::vector<uint32_t>(static_cast<size_t>(n), kGuard), offset);
                    kernels->sampleRow(l, out.data() + offset, n);
                    ExpectRow(out, plain, offset,
                              "line from " + std::to_string(line.u) + "," + std::to_string(line.v) + " to column " +
                                  std::to_string(right));
                }
    // Far left of the rectangle on a texel centre, every sample is the edge pixel itself.
    std::vector<uint32_t> out(6);
    kernels->sampleRow({pixels.data(), kStride, 1, 1, 7, 6, -0x400000, 3 << 16, 0x4000, 0}, out.data(), 6);
    EXPECT_EQ(out, std::vector<uint32_t>(6, pixels[3 * kStride + 1]));
}

INSTANTIATE_TEST_SUITE_P(CanvasKernels, EachKernelSet,
                         testing::Values(canvas::KernelSet::Plain, canvas::KernelSet::Sse2, canvas::KernelSet::Avx2),
                         [](const auto& info) { return std::string(canvas::NameOf(info.param)); });

// The canvas draws with the widest set this processor runs, unless the environment names one.
TEST(CanvasKernels, TheWidestSetThatRunsIsChosen) {
    if (const char* asked = std::getenv("PM_CANVAS_KERNELS"); asked && *asked)
        GTEST_SKIP() << "PM_CANVAS_KERNELS=" << asked << " chooses the set";
    canvas::KernelSet widest = canvas::KernelSet::Plain;
    for (canvas::KernelSet set : {canvas::KernelSet::Sse2, canvas::KernelSet::Avx2})
        if (canvas::KernelsOf(set)) widest = set;
    EXPECT_EQ(canvas::ActiveKernelSet(), widest);
    EXPECT_EQ(&canvas::ActiveKernels(), canvas::KernelsOf(widest));
}

}  // namespace
