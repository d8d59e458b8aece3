// Inputs the fuzz targets once failed on, as named cases.
#include "game/shell/Settings.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

// Found by fuzz_settings_file: a number beyond a double escaped as the JSON library's own error, which the
// command line does not expect.
TEST(FuzzRegression, ASettingsNumberBeyondADoubleIsASettingsErrorNamingFileAndLine) {
    for (const char* text : {"{\n  \"ads\": {\n    \"fillRate\": 1e400\n  }\n}\n", "{\n\n\"x\": -77777e77777}"}) {
        try {
            Settings::Parse(text, "settings.json");
            ADD_FAILURE() << "accepted " << text;
        } catch (const SettingsError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("settings.json:3: number overflow", 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace pm
