/*
 * Checks that Settings rejects bad input with a SettingsError that tells the user where to look.
 * Parse is given text and a file name for its messages, while Load is given real paths and must
 * first decide whether the file may be read. Two helpers turn the outcome into a string, empty on
 * success, so the tests can search the message.
 */
#include "game/shell/Settings.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace pm {
namespace {

// The SettingsError text of parsing `text`, or "" when it parses.
std::string ErrorOf(const std::string& text) {
    try {
        Settings::Parse(text, "s.json");
        return "";
    } catch (const SettingsError& e) {
        return e.what();
    }
}

// Only SettingsError is caught, so another exception type would fail the test instead of passing
// as an error text.
std::string LoadError(const std::filesystem::path& file) {
    try {
        Settings::Load(file);
        return "";
    } catch (const SettingsError& e) {
        return e.what();
    }
}

TEST(SettingsTest, NumbersBeyondTheirTypeNameTheFileAndLine) {
    struct Case {
        std::string text;
        std::string mentions;
    };
    const Case cases[] = {
        {"{\n\"ads\": {\n\"fillRate\": 1e400}}", "s.json:3: number overflow"},
        {"{\"ads\": {\"videoSeconds\": -1e999}}", "s.json:1: number overflow"},
        {"{\n\n\n\"attribution\": {\"delaySeconds\": 2e308}}", "s.json:4:"},
        {"{\n  \"ads\": { oops }\n}", "s.json:2: syntax error"},
    };
    for (const auto& c : cases) EXPECT_NE(ErrorOf(c.text).find(c.mentions), std::string::npos) << c.text << ": " << ErrorOf(c.text);
}

TEST(SettingsTest, ValuesOutsideTheirMeaningNameTheKey) {
    struct Case {
        std::string text;
        std::string key;
    };
    // This is 524288 characters, half a mebibyte, so it is the length of the single value that is
    // refused, not the size limit on files.
    const std::string huge(1 << 19, 'a');
    const Case cases[] = {
        {R"({"ads": {"fillRate": -1}})", "ads.fillRate"},
        {R"({"ads": {"fillRate": 100}})", "ads.fillRate"},
        {R"({"ads": {"failureRate": 1.01}})", "ads.failureRate"},
        {R"({"ads": {"loadDelaySeconds": -0.5}})", "ads.loadDelaySeconds"},
        {R"({"ads": {"videoSeconds": 1e300}})", "ads.videoSeconds"},
        {R"({"attribution": {"delaySeconds": 3601}})", "attribution.delaySeconds"},
        {R"({"attribution": {"network": ")" + huge + R"("}})", "attribution.network"},
        {R"({"rewardServerUrl": "http://)" + huge + R"("})", "rewardServerUrl"},
        {R"({"timeServerUrl": "http://)" + huge + R"("})", "timeServerUrl"},
        {R"({"device": {"gameName": ")" + huge + R"("}})", "device.gameName"},
        {R"({"device": {"appVersion": ")" + huge + R"("}})", "device.appVersion"},
        {R"({"device": {"packageName": ")" + huge + R"("}})", "device.packageName"},
        {R"({"rewardKey": "short"})", "rewardKey"},
    };
    for (const auto& c : cases) {
        std::string error = ErrorOf(c.text);
        // The key is searched for with its quotes, so the full dotted path must appear. The
        // printed error is cut because it could contain the huge value.
        EXPECT_NE(error.find("\"" + c.key + "\""), std::string::npos) << c.key << ": " << error.substr(0, 200);
    }
}

TEST(SettingsTest, ValuesAtTheEdgesOfTheirMeaningAreTaken) {
    // The limits themselves are valid: rates include 0 and 1, and durations include 3600, where
    // 3601 is refused above. An empty network name is allowed too.
    auto s = Settings::Parse(
        R"({"ads": {"fillRate": 0, "failureRate": 1, "loadDelaySeconds": 0, "videoSeconds": 3600},
            "attribution": {"delaySeconds": 3600, "network": ""}})",
        "s.json");
    EXPECT_EQ(s.ads.fillRate, 0.0);
    EXPECT_EQ(s.ads.failureRate, 1.0);
    EXPECT_EQ(s.ads.videoSeconds, 3600.0);
    EXPECT_EQ(s.attribution.network, "");
}

TEST(SettingsTest, OnlyARegularFileOfAtMostOneMebibyteIsRead) {
    test::TempDir dir;
    // This device never reaches an end, so the kind of file has to be checked before its content
    // is read.
    EXPECT_NE(LoadError("/dev/zero").find("not a regular file"), std::string::npos);
    auto fifo = dir / "fifo";
    // Opening a fifo for reading normally blocks until a writer appears. No writer exists here, so
    // a Load that opened it that way first would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(LoadError(fifo).find("not a regular file"), std::string::npos);
    EXPECT_NE(LoadError(dir.Path()).find("not a regular file"), std::string::npos);
    EXPECT_NE(LoadError(dir / "missing.json").find("cannot be read"), std::string::npos);

    // A valid JSON object padded with blanks: only its size is wrong.
    auto big = dir / "big.json";
    // Two bytes of JSON plus the limit less one make a file one byte too large; the next file is
    // exactly at the limit. The temporary stream closes at the end of the statement, so the
    // content is on disk before Load runs.
    std::ofstream(big) << "{}" << std::string(Settings::kMaxFileBytes - 1, ' ');
    EXPECT_NE(LoadError(big).find("larger than"), std::string::npos);
    auto atLimit = dir / "limit.json";
    std::ofstream(atLimit) << "{}" << std::string(Settings::kMaxFileBytes - 2, ' ');
    EXPECT_EQ(LoadError(atLimit), "");
}

}  // namespace
}  // namespace pm
