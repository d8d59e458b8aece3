#include "game/rewardclient/RdmBase.h"

#include "engine/core/Log.h"
#include "engine/io/Crypto.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pm {
namespace {

TEST(RdmBaseTest, CheckEmailMatchesTheWholeText) {
    struct Case {
        const char* email;
        bool ok;
    };
    for (auto c : {Case{"user@example.com", true}, Case{"first.last-x_y@mail.co.uk", true}, Case{"a@[10.0.0.1]", true},
                   Case{"a@b.c", false}, Case{"user@example", false}, Case{"user example@x.com", false},
                   Case{"user@example.com ", false}, Case{"@example.com", false}, Case{"user@@example.com", false},
                   Case{"", false}, Case{"user@example.abcde", false}, Case{"user@sub.example.123", true}})
        EXPECT_EQ(RdmBase::CheckEmail(c.email), c.ok) << c.email;
}

TEST(RdmBaseTest, CheckEmailRefusesAddressesLongerThanMailSystemsTake) {
    const std::string domain = "@example.com";
    std::string longest = std::string(RdmBase::kMaxEmailLength - domain.size(), 'a') + domain;
    EXPECT_TRUE(RdmBase::CheckEmail(longest));
    EXPECT_FALSE(RdmBase::CheckEmail("a" + longest));
    // Long enough to overflow the stack of the regular expression if it ever saw it.
    EXPECT_FALSE(RdmBase::CheckEmail(std::string(30000, 'a') + domain));
    EXPECT_FALSE(RdmBase::CheckEmail(std::string(200000, '.') + domain));
}

TEST(RdmBaseTest, JudgeOpComparesTheCounterWithTheParameter) {
    struct Case {
        int ori;
        const char* op;
        int value;
        bool result;
    };
    for (auto c : {Case{3, "lessThan", 3, true}, Case{4, "lessThan", 3, false}, Case{3, "moreThan", 3, true},
                   Case{2, "moreThan", 3, false}, Case{3, "less", 3, false}, Case{2, "less", 3, true},
                   Case{3, "more", 3, false}, Case{4, "more", 3, true}, Case{3, "equal", 3, true},
                   Case{2, "equal", 3, false}, Case{3, "Equal", 3, false}, Case{3, "", 3, false}})
        EXPECT_EQ(RdmBase::JudgeOp(c.ori, c.op, c.value), c.result) << c.ori << " " << c.op << " " << c.value;
}

TEST(RdmBaseTest, ParseFloatReadsTheInvariantFormatOnly) {
    struct Case {
        const char* text;
        float value;
    };
    for (auto c : {Case{"0.5", 0.5f}, Case{" 12 ", 12.f}, Case{"-2.25", -2.25f}, Case{"+3", 3.f}, Case{"1e2", 100.f},
                   Case{".5", 0.5f}})
        EXPECT_FLOAT_EQ(RdmBase::ParseFloat(c.text), c.value) << c.text;
    for (const char* bad : {"", "  ", "0,5", "1.2.3", "abc", "5x", "+-1", "nan", "inf", "1e999"})
        EXPECT_THROW(RdmBase::ParseFloat(bad), std::invalid_argument) << bad;
    EXPECT_EQ(RdmBase::ParseInt("42"), 42);
    EXPECT_EQ(RdmBase::ParseInt(" -7"), -7);
    for (const char* bad : {"", "4.5", "9999999999", "x1"})
        EXPECT_THROW(RdmBase::ParseInt(bad), std::invalid_argument) << bad;
}

TEST(RdmBaseTest, CentToStringGivesWholePartAndTwoDigits) {
    struct Case {
        int64_t cent;
        const char* text;
    };
    for (auto c : {Case{1234, "12.34"}, Case{5, "0.05"}, Case{100, "1.00"}, Case{0, "0.00"}, Case{-5, "-0.05"},
                   Case{-150, "-1.50"}})
        EXPECT_EQ(RdmBase::CentToString(c.cent), c.text) << c.cent;
}

TEST(RdmBaseTest, TimestampsAreWholeSecondsOfTheEpochBothWays) {
    using namespace std::chrono;
    auto moment = system_clock::time_point(milliseconds(1'767'225'600'999));
    EXPECT_EQ(RdmBase::ToTimestamp(moment), 1'767'225'600);
    EXPECT_EQ(RdmBase::ToTimestamp(RdmBase::FromTimestamp(1'767'225'600)), 1'767'225'600);
    EXPECT_EQ(RdmBase::ToTimestamp(system_clock::time_point(milliseconds(-1))), -1);
    // 2026-01-01 00:00 UTC is still 2025-12-31 west of Greenwich and already the 1st to the east.
    EXPECT_EQ(RdmBase::LocalDate(1'767'225'600, 0), "2026-01-01");
    EXPECT_EQ(RdmBase::LocalDate(1'767'225'600, -3600), "2025-12-31");
    EXPECT_EQ(RdmBase::LocalDate(1'767'225'600 - 1, 8 * 3600), "2026-01-01");
    EXPECT_EQ(RdmBase::GetSystem(), "android");
}

TEST(RdmBaseTest, EncryptionRoundTripsAndFailuresAreLogged) {
    const std::string key = "Qw7rTp2Lm9Zc4Vb8";
    auto cipher = RdmBase::Encrypt(R"({"a":1})", key);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(Crypto::AesDecrypt(Crypto::Base64Decode(*cipher), key), R"({"a":1})");
    EXPECT_EQ(RdmBase::Decrypt(*cipher, key), R"({"a":1})");

    Log::Capture log;
    EXPECT_FALSE(RdmBase::Encrypt("x", "short"));
    EXPECT_TRUE(log.ContainsError("aes encryptor error"));
    for (std::string bad :
         {std::string("not base64!"), RdmBase::Encrypt("x", "AnotherKey123456").value(), Crypto::Base64Encode("short")})
        EXPECT_FALSE(RdmBase::Decrypt(bad, key)) << bad;
    EXPECT_TRUE(log.ContainsError("aes decryptor error"));
}

TEST(RdmBaseTest, LogWritesThePrefix) {
    Log::Capture log;
    RdmBase::Log("object exists!");
    RdmBase::LogError("broken");
    EXPECT_TRUE(log.Contains("rdm:object exists!"));
    EXPECT_TRUE(log.ContainsError("rdm:broken"));
}

}  // namespace
}  // namespace pm
