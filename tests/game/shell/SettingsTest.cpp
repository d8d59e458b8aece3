// The renderer setting: its three names, a default, and a clear error for anything else.
#include "game/shell/Settings.h"

#include <gtest/gtest.h>

using namespace pm;

TEST(Settings, RendererIsAutoUnlessSetAndOnlyTakesItsThreeNames) {
    EXPECT_EQ(Settings::Parse("{}", "s.json").renderer, RendererMode::Auto);
    EXPECT_EQ(Settings::Parse(R"({"renderer": "software"})", "s.json").renderer, RendererMode::Software);
    EXPECT_EQ(Settings::Parse(R"({"renderer": "gpu"})", "s.json").renderer, RendererMode::Gpu);
    for (const char* bad : {R"({"renderer": "vulkan"})", R"({"renderer": 1})"}) {
        try {
            Settings::Parse(bad, "s.json");
            ADD_FAILURE() << bad << " was taken";
        } catch (const SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find("\"renderer\""), std::string::npos) << e.what();
        }
    }
}
