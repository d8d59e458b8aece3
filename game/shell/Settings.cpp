/*
 * Turns JSON settings text into a checked Settings value, or throws SettingsError. Load vets the
 * file and reads a bounded amount, then hands the text to Parse with the path as its origin, a
 * label used just in error messages. Parse builds the document, copies the members present over
 * the defaults one section at a time, and runs CheckMeaning last, so a Settings that comes back
 * has passed every check there.
 */
#include "game/shell/Settings.h"

#include "engine/io/Files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>
#include <optional>

namespace pm {
namespace {

using nlohmann::json;

// Longest texts a setting may hold: a URL, and every other name.
constexpr size_t kMaxUrlLength = 2048;
constexpr size_t kMaxNameLength = 256;
// No simulated delay or video lasts longer than an hour.
constexpr double kMaxSeconds = 3600.0;

// Builds the document as the library does, but keeps where parsing stopped: the library's own
// out-of-range error (a number such as 1e400) carries no position.
class PositionedParser : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    // The false turns off the base parser's own exceptions. It then records the failure and stops,
    // which lets Parse compose the message with the file and line.
    explicit PositionedParser(json& into) : json_sax_dom_parser(into, false) {}

    // Hides the base's function instead of overriding it. That is enough because sax_parse is a
    // template on the handler's type and calls this one directly.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        errorAt = position;
        reason = e.what();
        // The library's messages begin with "[json.exception.<kind>.<id>] " and a position of their
        // own; the line is given by the caller.
        if (auto end = reason.find("] "); reason.starts_with("[json.exception") && end != std::string::npos)
            reason = reason.substr(end + 2);
        if (auto at = reason.find("syntax error"); at != std::string::npos) reason = reason.substr(at);
        // The base marks the document as failed and returns false, which ends the parse at the
        // first error.
        return json_sax_dom_parser::parse_error(position, token, e);
    }

    // Empty as long as nothing went wrong; Parse tests this instead of the result of sax_parse.
    std::optional<size_t> errorAt;
    std::string reason;
};

// A missing key leaves the default in place, but a null counts as present and is refused as the
// wrong type. Whole numbers are accepted for double members, so 2 reads as 2.0.
template <class T>
void Read(const json& j, const char* key, T& into, const std::string& where) {
    if (!j.contains(key)) return;
    try {
        into = j.at(key).get<T>();
    } catch (const json::exception&) {
        throw SettingsError(where + ": \"" + key + "\" has the wrong type");
    }
}

// The result refers into j or to one shared empty object, so it may be used no longer than j
// lives. With the empty object every Read finds nothing and the section keeps its defaults.
const json& Section(const json& j, const char* key, const std::string& where) {
    static const json empty = json::object();
    if (!j.contains(key)) return empty;
    if (!j.at(key).is_object()) throw SettingsError(where + ": \"" + key + "\" must be an object");
    return j.at(key);
}

// The JSON writer gives the shortest text that reads back as the same number: 1.5 stays "1.5",
// where std::to_string gives "1.500000".
std::string Shown(double value) {
    json j = value;
    return j.dump();
}

void CheckShare(double value, const char* key, const std::string& where) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(value >= 0.0 && value <= 1.0))
        throw SettingsError(where + ": \"" + key + "\" must be a share from 0 to 1, got " + Shown(value));
}

void CheckSeconds(double value, const char* key, const std::string& where) {
    // Both ends are allowed: 0 and 3600 pass, 3600.5 throws.
    if (!(value >= 0.0 && value <= kMaxSeconds))
        throw SettingsError(where + ": \"" + key + "\" must be from 0 to " + Shown(kMaxSeconds) + " seconds, got " +
                            Shown(value));
}

void CheckLength(const std::string& value, size_t limit, const char* key, const std::string& where) {
    if (value.size() > limit)
        throw SettingsError(where + ": \"" + key + "\" must be at most " + std::to_string(limit) +
                            " characters, got " + std::to_string(value.size()));
}

// Runs on the merged values, so defaults are checked as well. The first failing check throws, so
// one message names one key even if several are bad.
void CheckMeaning(const Settings& s, const std::string& where) {
    CheckLength(s.rewardServerUrl, kMaxUrlLength, "rewardServerUrl", where);
    CheckLength(s.timeServerUrl, kMaxUrlLength, "timeServerUrl", where);
    // An exact length, not a limit: AES-128 takes a key of 16 bytes, neither more nor fewer.
    if (s.rewardKey.size() != 16) throw SettingsError(where + ": \"rewardKey\" must be 16 characters (AES-128)");
    CheckShare(s.ads.fillRate, "ads.fillRate", where);
    CheckShare(s.ads.failureRate, "ads.failureRate", where);
    CheckSeconds(s.ads.loadDelaySeconds, "ads.loadDelaySeconds", where);
    CheckSeconds(s.ads.videoSeconds, "ads.videoSeconds", where);
    CheckSeconds(s.attribution.delaySeconds, "attribution.delaySeconds", where);
    CheckLength(s.attribution.network, kMaxNameLength, "attribution.network", where);
    CheckLength(s.device.gameName, kMaxNameLength, "device.gameName", where);
    CheckLength(s.device.appVersion, kMaxNameLength, "device.appVersion", where);
    CheckLength(s.device.packageName, kMaxNameLength, "device.packageName", where);
}

}  // namespace

Settings Settings::Parse(const std::string& text, const std::string& origin) {
    json j;
    PositionedParser parser(j);
    // Strict by default, so text left over after the document is an error as well.
    json::sax_parse(text, &parser);
    if (parser.errorAt) {
        auto upTo = text.substr(0, std::min(text.size(), *parser.errorAt));
        auto line = 1 + std::count(upTo.begin(), upTo.end(), '\n');
        throw SettingsError(origin + ":" + std::to_string(line) + ": " + parser.reason);
    }
    // Needed because contains() is false on anything but an object: a file holding just [] would
    // otherwise pass as all defaults.
    if (!j.is_object()) throw SettingsError(origin + ":1: settings must be a JSON object");
    Settings s;
    Read(j, "rewardServerUrl", s.rewardServerUrl, origin);
    Read(j, "timeServerUrl", s.timeServerUrl, origin);
    Read(j, "rewardKey", s.rewardKey, origin);
    const json& ads = Section(j, "ads", origin);
    Read(ads, "fillRate", s.ads.fillRate, origin);
    Read(ads, "loadDelaySeconds", s.ads.loadDelaySeconds, origin);
    Read(ads, "videoSeconds", s.ads.videoSeconds, origin);
    Read(ads, "failureRate", s.ads.failureRate, origin);
    const json& attribution = Section(j, "attribution", origin);
    Read(attribution, "delaySeconds", s.attribution.delaySeconds, origin);
    Read(attribution, "network", s.attribution.network, origin);
    const json& device = Section(j, "device", origin);
    Read(device, "gameName", s.device.gameName, origin);
    Read(device, "appVersion", s.device.appVersion, origin);
    Read(device, "packageName", s.device.packageName, origin);
    // Must follow the last Read, since values read later would go unchecked.
    CheckMeaning(s, origin);
    return s;
}

Settings Settings::Load(const std::filesystem::path& file) {
    // Checked before opening: a FIFO would block the open and a device such as /dev/zero never ends.
    std::error_code ec;
    // Follows symbolic links, so a link to a regular file is accepted. A missing path ends in a
    // SettingsError through one of the two tests below.
    auto status = std::filesystem::status(file, ec);
    if (ec) throw SettingsError(file.string() + ": cannot be read: " + ec.message());
    if (!std::filesystem::is_regular_file(status)) throw SettingsError(file.string() + ": is not a regular file");
    std::optional<std::string> text;
    try {
        // Read failures arrive as std::system_error and are rethrown as SettingsError, so callers
        // have one type to catch for them. An empty result is reported as a file past the limit of
        // 1048576 bytes.
        text = Files::ReadAtMost(file, kMaxFileBytes);
    } catch (const std::system_error& e) {
        throw SettingsError(file.string() + ": cannot be read: " + e.code().message());
    }
    if (!text) throw SettingsError(file.string() + ": is larger than " + std::to_string(kMaxFileBytes) + " bytes");
    return Parse(*text, file.string());
}

}  // namespace pm
