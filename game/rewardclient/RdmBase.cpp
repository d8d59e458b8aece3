/*
 * Holds the stateless helpers the reward client shares: text checks, number parsing, date and
 * money formatting, encryption and logging. The two parsers accept a number only if it fills the
 * whole trimmed text, and throw invalid_argument otherwise. Encrypt and Decrypt instead log a
 * CryptoError and return nullopt, so their callers must test the result.
 */
#include "game/rewardclient/RdmBase.h"

#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/io/Crypto.h"

#include <charconv>
#include <cmath>
#include <regex>
#include <stdexcept>
#include <system_error>

namespace pm {
namespace {

// from_chars takes no leading '+', which the invariant format allows.
std::string_view NumberBody(std::string_view text) {
    text = TrimSpace(text);
    // "+5" becomes "5", while "+-5" keeps its plus so that from_chars rejects it; otherwise it
    // would pass as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

}  // namespace

bool RdmBase::CheckEmail(const std::string& email) {
    // std::regex recurses once per character: a long enough text overflows the stack.
    if (email.size() > kMaxEmailLength) return false;
    // Static, so the pattern is compiled once, on the first call that gets past the length check.
    static const std::regex pattern(
        R"(^([a-zA-Z0-9_\-\.]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([a-zA-Z0-9\-]+\.)+))([a-zA-Z]{2,4}|[0-9]{1,3})(\]?)$)");
    return std::regex_match(email, pattern);
}

bool RdmBase::JudgeOp(int ori, std::string_view op, int value) {
    // "lessThan" and "moreThan" include equality, "less" and "more" do not: 5 against 5 is true
    // for the first pair and false for the second. An unknown operator gives false, so its
    // condition is never met.
    if (op == "lessThan") return ori <= value;
    if (op == "moreThan") return ori >= value;
    if (op == "less") return ori < value;
    if (op == "more") return ori > value;
    if (op == "equal") return ori == value;
    return false;
}

float RdmBase::ParseFloat(std::string_view text) {
    auto body = NumberBody(text);
    float value = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // The end check rejects trailing text such as "1.5x", and isfinite rejects "inf" and "nan",
    // which from_chars accepts.
    if (body.empty() || ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) {
        throw std::invalid_argument("not a decimal number: \"" + std::string(text) + "\"");
    }
    return value;
}

int32_t RdmBase::ParseInt(std::string_view text) {
    auto body = NumberBody(text);
    int32_t value = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // "12.5" fails because parsing stops at the dot; a value beyond 32 bits fails through ec.
    if (body.empty() || ec != std::errc() || end != body.data() + body.size()) {
        throw std::invalid_argument("not an integer: \"" + std::string(text) + "\"");
    }
    return value;
}

std::string RdmBase::CentToString(int64_t cent) {
    // Sign first, so that -5 reads "-0.05" rather than "0.-5".
    std::string sign = cent < 0 ? "-" : "";
    // Negated as unsigned, because the smallest int64_t has no positive counterpart and negating
    // it directly would overflow.
    uint64_t magnitude = cent < 0 ? 0 - static_cast<uint64_t>(cent) : static_cast<uint64_t>(cent);
    // -1234 gives "-12.34"; the padding keeps 5 cents as "0.05" rather than "0.5".
    return fmt::format("{}{}.{:02}", sign, magnitude / 100, magnitude % 100);
}

int64_t RdmBase::ToTimestamp(std::chrono::system_clock::time_point value) {
    // Floor rounds toward the earlier second, also before the epoch: -0.5 s gives -1, where a
    // plain cast would give 0.
    return std::chrono::floor<std::chrono::seconds>(value).time_since_epoch().count();
}

std::chrono::system_clock::time_point RdmBase::FromTimestamp(int64_t timestamp) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(timestamp));
}

std::string RdmBase::LocalDate(int64_t timestamp, int32_t offsetSeconds) {
    using namespace std::chrono;
    // The offset is added first and the sum is then read as if it were UTC. Timestamp 82800 with
    // offset 7200 becomes 90000, past 86400, so it falls on the next day.
    auto local = sys_seconds(seconds(timestamp + offsetSeconds));
    year_month_day day(floor<days>(local));
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                       static_cast<unsigned>(day.day()));
}

// The default format gives the shortest text that reads back as the same float, so 0.1f prints as
// "0.1".
std::string RdmBase::FloatText(float value) { return fmt::format("{}", value); }

std::optional<std::string> RdmBase::Encrypt(std::string_view plain, std::string_view key) {
    try {
        return Crypto::Base64Encode(Crypto::AesEncrypt(plain, key));
    } catch (const CryptoError& e) {
        // Inside this class the bare name Log means the member function, so the logger needs its
        // pm:: prefix.
        pm::Log::Error("aes encryptor error");
        pm::Log::Error("{}", e.what());
        return std::nullopt;
    }
}

std::optional<std::string> RdmBase::Decrypt(std::string_view base64, std::string_view key) {
    try {
        // Undoes Encrypt in reverse order; surrounding whitespace is trimmed before the Base64
        // text is decoded.
        return Crypto::AesDecrypt(Crypto::Base64Decode(TrimSpace(base64)), key);
    } catch (const CryptoError& e) {
        pm::Log::Error("aes decryptor error");
        pm::Log::Error("{}", e.what());
        return std::nullopt;
    }
}

void RdmBase::Log(std::string_view text) { pm::Log::Info("rdm:{}", text); }

void RdmBase::LogError(std::string_view text) { pm::Log::Error("rdm:{}", text); }

}  // namespace pm
