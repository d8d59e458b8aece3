// The window's renderer follows the flag and what the machine's OpenGL is.
#include "engine/platform/RendererChoice.h"

#include <gtest/gtest.h>

#include <string>

using namespace pm;

namespace {

TEST(RendererChoice, ModesParseFromTheirNamesOnly) {
    EXPECT_EQ(ParseRendererMode("auto"), RendererMode::Auto);
    EXPECT_EQ(ParseRendererMode("gpu"), RendererMode::Gpu);
    EXPECT_EQ(ParseRendererMode("software"), RendererMode::Software);
    // Matching is exact: upper case, a shortened name or a trailing space is refused.
    for (const char* bad : {"", "GPU", "soft", "opengl", "auto "}) EXPECT_FALSE(ParseRendererMode(bad)) << bad;
    // Each mode's name must parse back to the same mode, so a renamed mode has to change in both
    // functions.
    for (RendererMode m : {RendererMode::Auto, RendererMode::Gpu, RendererMode::Software})
        EXPECT_EQ(ParseRendererMode(RendererModeName(m)), m);
}

TEST(RendererChoice, FollowsTheFlagAndTheDetectedDriver) {
    // The two facts are, in order, whether software rendering is forced and whether a GPU device
    // is present, as the case names show.
    struct Case {
        const char* name;
        RendererMode mode;
        GpuFacts facts;
        bool tries;              // whether an accelerated renderer is made at all
        const char* glRenderer;  // what it turns out to be
        bool keeps;
    };
    // An explicit gpu request is tried without a device and keeps even llvmpipe. Auto needs a
    // device and no forced software before it tries, then gives the renderer up if it proves to be
    // a software one: with facts {false, true}, llvmpipe is tried and dropped, while a Radeon is
    // kept.
    const Case cases[] = {
        {"software asked", RendererMode::Software, {false, true}, false, "", false},
        {"gpu asked, no device", RendererMode::Gpu, {false, false}, true, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"auto, no device", RendererMode::Auto, {false, false}, false, "", false},
        {"auto, forced software", RendererMode::Auto, {true, true}, false, "", false},
        {"auto, device but llvmpipe", RendererMode::Auto, {false, true}, true, "llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {"auto, device but softpipe", RendererMode::Auto, {false, true}, true, "softpipe", false},
        {"auto, real GPU", RendererMode::Auto, {false, true}, true, "AMD Radeon RX 6600 (radeonsi, navi23)", true},
        {"auto, Intel", RendererMode::Auto, {false, true}, true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RendererChoice before = ChooseBeforeProbe(c.mode, c.facts);
        EXPECT_EQ(before.gpu, c.tries);
        EXPECT_FALSE(before.reason.empty());
        // With no accelerated renderer to make, there is no driver name to judge, so the second
        // step is skipped.
        if (!before.gpu) continue;
        RendererChoice after = ChooseAfterProbe(c.mode, "opengl", c.glRenderer);
        EXPECT_EQ(after.gpu, c.keeps);
        // The reason must quote the driver's name whether the renderer is kept or dropped.
        EXPECT_NE(after.reason.find(c.glRenderer), std::string::npos) << after.reason;
    }
}

TEST(RendererChoice, SoftwareRasterisersAreKnownByName) {
    // The telling word may come first, as in llvmpipe with its version behind it, or last, as in
    // Mesa X11 swrast.
    for (const char* soft : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "SWR (LLVM 11)",
                             "Mesa X11 swrast"})
        EXPECT_TRUE(IsSoftwareGl(soft)) << soft;
    for (const char* hard : {"NVIDIA GeForce GTX 1080/PCIe/SSE2", "AMD Radeon Pro 560 OpenGL Engine", ""})
        EXPECT_FALSE(IsSoftwareGl(hard)) << hard;
}

}  // namespace
