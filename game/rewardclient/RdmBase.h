#pragma once
// Small helpers of the reward client: account check, condition operators, number and time formats,
// the wire encryption and its "rdm:" log lines.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pm {

class RdmBase final {
public:
    RdmBase() = delete;

    // The longest address mail systems take.
    static constexpr size_t kMaxEmailLength = 254;

    // The whole text is an e-mail address of the accepted shape, of at most kMaxEmailLength characters.
    static bool CheckEmail(const std::string& email);
    // "lessThan" ≤, "moreThan" ≥, "less" <, "more" >, "equal" =; any other operator is false.
    static bool JudgeOp(int ori, std::string_view op, int value);
    // A decimal number in the invariant format ("0.5", "-2", "1e3"), surrounding blanks allowed.
    // Throws std::invalid_argument for anything else.
    static float ParseFloat(std::string_view text);
    // An integer text; throws std::invalid_argument for anything else or out of range.
    static int32_t ParseInt(std::string_view text);
    // 1234 -> "12.34", -5 -> "-0.05".
    static std::string CentToString(int64_t cent);
    // Whole seconds since 1970-01-01 00:00 UTC (earlier moments round down).
    static int64_t ToTimestamp(std::chrono::system_clock::time_point value);
    static std::chrono::system_clock::time_point FromTimestamp(int64_t timestamp);
    // "yyyy-MM-dd" of a moment in a time zone `offsetSeconds` east of UTC.
    static std::string LocalDate(int64_t timestamp, int32_t offsetSeconds);
    // A float in the shortest text that reads back the same ("0.1", "12", "-1").
    static std::string FloatText(float value);
    static std::string GetSystem() { return "android"; }

    // Base64 of the AES-128-ECB cipher text; none (and "aes encryptor error" logged) on failure.
    static std::optional<std::string> Encrypt(std::string_view plain, std::string_view key);
    // The plain text of a Base64 cipher text; none (and "aes decryptor error" logged) on failure.
    static std::optional<std::string> Decrypt(std::string_view base64, std::string_view key);

    // "rdm:" + text, on the info and the error level of the engine log.
    static void Log(std::string_view text);
    static void LogError(std::string_view text);
};

}  // namespace pm
