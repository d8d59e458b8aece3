/*
 * Writes and reads a recording as lines of JSON: a header, then saved files, then one line a
 * frame, then an end line with the frame count. Each line closes with a check computed from the
 * previous line's check and its own body, so lines must be written and read in order. Clock values
 * that follow from the previous frame are left out; writer and reader share DecodeClock and
 * PredictedUtc, and both start from the header's time, so they fill the gaps alike. Problems in
 * the data surface as RecordingError.
 */
#include "engine/replay/RecordingFile.h"

#include "engine/io/Crypto.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace pm {
namespace {

using nlohmann::json;
using L = RecordingLimits;

constexpr const char* kMagic = "recording";
// Hex digits, so a check holds the low 32 bits of the hash. The key's fingerprint has the same
// length, and ReadHeader uses it as the limit for "keyCheck".
constexpr size_t kCheckDigits = 8;

// Hashes the chain and then the body, byte by byte, with a xor and a multiplication that wraps at
// 64 bits. The chain is either empty or exactly 8 digits, so the two parts need no separator. The
// constants belong to the file format: with others, existing recordings would fail their checks.
std::string Check(std::string_view chain, std::string_view body) {
    uint64_t h = 1469598103934665603ull;
    for (std::string_view part : {chain, body}) {
        for (unsigned char c : part) {
            h ^= c;
            h *= 1099511628211ull;
        }
    }
    static const char* kHex = "0123456789abcdef";
    std::string out(kCheckDigits, '0');
    // Fills from the right, lowest digit first: low bits 0x1234abcd put 'd' at index 7 and come
    // out as "1234abcd".
    for (size_t i = 0; i < kCheckDigits; ++i) out[kCheckDigits - 1 - i] = kHex[(h >> (4 * i)) & 0xf];
    return out;
}

// The clock of a frame as the previous one predicts it, filled in with what the line gives.
void DecodeClock(const ClockFrame& last, const double* dt, const double* rt, ClockFrame& into) {
    if (dt && rt) {
        into.frameTime = *dt;
        into.runTime = *rt;
    } else if (rt) {
        // The frame time is the step between run times: from 3.0 to 3.5 it is 0.5.
        into.frameTime = *rt - last.runTime;
        into.runTime = *rt;
    } else if (dt) {
        into.frameTime = *dt;
        into.runTime = last.runTime + *dt;
    } else {
        // With neither value given the frame repeats the last step: a frame time of 0.5 and a run
        // time of 3.0 lead to 0.5 and 3.5.
        into.frameTime = last.frameTime;
        into.runTime = last.runTime + last.frameTime;
    }
}

// Adds the run time passed since the base, rounded to whole milliseconds: base 1000 at run time
// 2.0 gives 2500 at 3.5. The base moves only when a line carries its own "utc", so rounding does
// not add up from frame to frame.
int64_t PredictedUtc(int64_t base, double baseRun, double runTime) {
    return base + static_cast<int64_t>(std::llround((runTime - baseRun) * 1000.0));
}

// Lets the JSON library decide: dump throws type_error on a string that is not valid UTF-8.
// WriteLine would meet the same exception if such text went in unencoded.
bool IsUtf8(const std::string& text) {
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

// Text that may not be UTF-8 (a reply body) goes in as it is when it can, else as Base64 under `binaryKey`.
void PutText(json& j, const char* key, const char* binaryKey, const std::string& text) {
    // Empty text is left out altogether; MaybeBinary gives an empty string back when it finds
    // neither key.
    if (text.empty()) return;
    if (IsUtf8(text)) {
        j[key] = text;
    } else {
        j[binaryKey] = Crypto::Base64Encode(text);
    }
}

// Typed, bounded access to one parsed line. Each accessor either returns a value that passed its
// checks or throws through Fail, with the file and line number in front of the message.
class LineReader {
public:
    LineReader(const std::string& file, size_t line) : _where(file + ": line " + std::to_string(line)) {}

    [[noreturn]] void Fail(const std::string& why) const { throw RecordingError(_where + ": " + why); }

    // The reference points into j and lasts only as long as j does.
    const json& Member(const json& j, const char* key) const {
        auto it = j.find(key);
        if (it == j.end()) Fail(std::string("\"") + key + "\" is missing");
        return *it;
    }
    // Both bounds are inclusive. The parser keeps a number without a minus sign as unsigned and a
    // negative one as signed, so each kind is compared in its own type before the cast to T.
    template <class T>
    T Integer(const json& j, const char* key, T min, T max) const {
        const json& v = Member(j, key);
        if (!v.is_number_integer()) Fail(std::string("\"") + key + "\" must be a whole number");
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            // The minimum is compared only when positive, because a negative one would turn into a
            // huge unsigned value: for "tz", with a minimum of -64800, an offset of 3600 would
            // then be refused.
            if (u > static_cast<uint64_t>(max) || (min > 0 && u < static_cast<uint64_t>(min))) Fail(std::string("\"") + key + "\" is out of range");
            return static_cast<T>(u);
        }
        auto i = v.get<int64_t>();
        if (i < static_cast<int64_t>(min) || (max >= 0 && i > static_cast<int64_t>(max)))
            Fail(std::string("\"") + key + "\" is out of range");
        return static_cast<T>(i);
    }
    double Real(const json& v, const char* what, double min, double max) const {
        if (!v.is_number()) Fail(std::string(what) + " must be a number");
        double d = v.get<double>();
        // NaN would pass both comparisons, hence the separate test for a finite value.
        if (!std::isfinite(d) || d < min || d > max) Fail(std::string(what) + " is out of range");
        return d;
    }
    std::string Text(const json& j, const char* key, size_t maxBytes) const {
        const json& v = Member(j, key);
        if (!v.is_string()) Fail(std::string("\"") + key + "\" must be text");
        // The length is taken through a reference, so text that is too long is refused before it
        // is copied.
        if (v.get_ref<const std::string&>().size() > maxBytes) Fail(std::string("\"") + key + "\" is too long");
        return v.get<std::string>();
    }
    // Text kept either as it is under `key` or as Base64 under `binaryKey`; empty when neither is there.
    std::string MaybeBinary(const json& j, const char* key, const char* binaryKey, size_t maxBytes) const {
        // The plain key wins when both are present.
        if (j.contains(key)) return Text(j, key, maxBytes);
        if (!j.contains(binaryKey)) return {};
        try {
            // Base64 takes 4 characters for every 3 bytes or part of them. For a limit of 4096
            // bytes the bound is 1365 * 4 + 4 = 5464 characters, just what 4096 bytes need.
            std::string bytes = Crypto::Base64Decode(Text(j, binaryKey, maxBytes / 3 * 4 + 4));
            // The bound on the characters is rounded up: 5464 of them without padding decode to
            // 4098 bytes, so the decoded size is checked as well.
            if (bytes.size() > maxBytes) Fail(std::string("\"") + binaryKey + "\" is too long");
            return bytes;
        } catch (const CryptoError& e) {
            Fail(std::string("\"") + binaryKey + "\": " + e.what());
        }
    }

private:
    std::string _where;
};

// Splits a line into its body and its check; the check must follow from `chain` and the body.
json VerifiedBody(const std::string& line, std::string& chain, const LineReader& reader, bool verify = true) {
    static const std::string kTail = "\"h\":\"";
    // The tail is 5 characters of key and opening quote, 8 digits, then the closing quote and
    // brace: 15 in all. The line must have at least one more character in front, the opening
    // brace.
    size_t tail = kTail.size() + kCheckDigits + 2;
    if (line.size() < tail + 1 || line.compare(line.size() - tail, kTail.size(), kTail) != 0 || line.back() != '}')
        reader.Fail("the line has no check: the file has been changed or damaged");
    std::string check = line.substr(line.size() - kCheckDigits - 2, kCheckDigits);
    std::string prefix = line.substr(0, line.size() - tail);
    std::string body;
    // Undoes what WriteLine did to the body. An empty object leaves only "{" before the tail;
    // otherwise the comma gives way to the closing brace, so {"dt":0.5,"h":"0123abcd"} yields
    // {"dt":0.5}.
    if (prefix == "{") {
        body = "{}";
    } else if (prefix.size() > 1 && prefix.back() == ',') {
        body = prefix.substr(0, prefix.size() - 1) + "}";
    } else {
        reader.Fail("the line has no check: the file has been changed or damaged");
    }
    // The check covers the bytes as they stand in the file, not JSON written out again, so key
    // order and number formatting cannot make a difference. It has to be compared before the chain
    // is replaced below.
    if (verify && Check(chain, body) != check) reader.Fail("the line does not match its check: the file has been changed or damaged");
    chain = check;
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // line turns into a RecordingError.
    json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) reader.Fail("the line is not a JSON object");
    return j;
}

RecordingHeader ReadHeader(const json& j, const LineReader& r, std::string_view expectedVersion, const std::string& file) {
    // Thrown directly rather than through Fail: the message is about the whole file, so it carries
    // no line number.
    if (!j.contains("pathmerge") || j["pathmerge"] != kMagic) throw RecordingError(file + " is not a Pathmerge recording");
    RecordingHeader h;
    // The versions come first: a foreign file is refused by name before anything else is asked of it.
    const json* format = j.contains("format") ? &j["format"] : nullptr;
    const json* version = j.contains("version") ? &j["version"] : nullptr;
    // Cut to 64 bytes because the text ends up in the error message.
    std::string theirs = version && version->is_string() ? version->get<std::string>().substr(0, 64) : "an unknown version";
    std::string theirFormat = format && format->is_number_integer() ? std::to_string(format->get<int64_t>()) : "unknown";
    // The formats are compared as text, so that a missing or non-integer one, held as "unknown",
    // can never equal the number expected here.
    if (theirs != expectedVersion || theirFormat != std::to_string(RecordingHeader::kFormat)) {
        throw RecordingError(file + " was recorded by Pathmerge " + theirs + " (recording format " + theirFormat +
                             "); this is Pathmerge " + std::string(expectedVersion) + " (recording format " +
                             std::to_string(RecordingHeader::kFormat) + ") and replays only its own recordings");
    }
    h.version = theirs;
    h.seed = r.Integer<uint64_t>(j, "seed", 0, std::numeric_limits<uint64_t>::max());
    h.width = r.Integer<int>(j, "width", 64, 8192);
    h.height = r.Integer<int>(j, "height", 64, 8192);
    const json& window = r.Member(j, "window");
    if (!window.is_boolean()) r.Fail("\"window\" must be true or false");
    h.window = window.get<bool>();
    h.utcStartMs = r.Integer<int64_t>(j, "utc", 0, int64_t{1} << 53);
    h.offsetSeconds = r.Integer<int32_t>(j, "tz", -L::kOffsetSeconds, L::kOffsetSeconds);
    h.keyCheck = r.Text(j, "keyCheck", kCheckDigits);
    const json& settings = r.Member(j, "settings");
    if (!settings.is_object()) r.Fail("\"settings\" must be an object");
    // Measured on the settings written out again in compact form, not on their length in the file.
    if (settings.dump().size() > L::kSettingsBytes) r.Fail("\"settings\" is too long");
    h.settings = settings;
    return h;
}

// Accepts only letters, digits, dot, dash and underscore, up to 64 characters. With no slash
// possible, the name is a single directory entry and not a path; "." and ".." consist of permitted
// characters and therefore need their own test.
bool PlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
    return true;
}

RecordedFile ReadSavedFile(const json& j, const LineReader& r) {
    RecordedFile f;
    f.name = r.Text(j, "file", 64);
    if (!PlainFileName(f.name)) r.Fail("\"file\" must be a plain file name");
    try {
        // The limit of 16777216 bytes becomes 22369624 characters, which still fits in a line of
        // 32 MiB.
        f.bytes = Crypto::Base64Decode(r.Text(j, "data", L::kSavedFileBytes / 3 * 4 + 4));
    } catch (const CryptoError& e) {
        r.Fail(std::string("\"data\": ") + e.what());
    }
    // The rounded-up character limit lets through as many as 2 bytes too many, so the real size is
    // tested too.
    if (f.bytes.size() > L::kSavedFileBytes) r.Fail("\"data\" is too long");
    return f;
}

HttpExchange ReadReply(const json& j, const LineReader& r) {
    if (!j.is_object()) r.Fail("a reply must be an object");
    HttpExchange x;
    x.sequence = r.Integer<uint64_t>(j, "n", 0, uint64_t{1} << 53);
    x.method = r.Text(j, "m", 8);
    if (x.method != "GET" && x.method != "POST") r.Fail("\"m\" must be GET or POST");
    x.url = r.Text(j, "u", L::kUrlBytes);
    // Not stored in the file; each reply read back counts as finished.
    x.response.done = true;
    x.response.responseCode = r.Integer<long>(j, "c", 0, 999);
    x.response.error = r.MaybeBinary(j, "e", "E", L::kErrorBytes);
    x.response.body = r.MaybeBinary(j, "b", "B", L::kBodyBytes);
    // The writer puts "i" in only for an immediate reply, so without it the member keeps its
    // default.
    if (j.contains("i")) {
        if (!j["i"].is_boolean()) r.Fail("\"i\" must be true or false");
        x.immediate = j["i"].get<bool>();
    }
    return x;
}

// Rebuilds one frame from its line and the clock of the frame before. Members that are absent mean
// "as predicted" for the clock and "none" for input, replies and callbacks. utcBase and utcBaseRun
// are updated in place and must be carried from frame to frame in file order.
RecordedFrame ReadFrame(const json& j, const LineReader& r, const ClockFrame& last, int64_t& utcBase,
                        double& utcBaseRun) {
    RecordedFrame f;
    double dt = 0, rt = 0;
    bool hasDt = j.contains("dt"), hasRt = j.contains("rt");
    if (hasDt) dt = r.Real(j["dt"], "\"dt\"", 0, L::kFrameSeconds);
    if (hasRt) rt = r.Real(j["rt"], "\"rt\"", 0, 1e12);
    DecodeClock(last, hasDt ? &dt : nullptr, hasRt ? &rt : nullptr, f.clock);
    // Tests the decoded clock, since a value may be derived and not read. After run time 5, a lone
    // "rt" of 4 gives a frame time of -1 and fails the first part; "dt" 0.1 with "rt" 4 is caught
    // only by the second. The negated form also refuses NaN.
    if (!(f.clock.frameTime >= 0 && f.clock.frameTime <= L::kFrameSeconds) || !(f.clock.runTime >= last.runTime))
        r.Fail("the frame's time runs backwards or jumps too far");
    if (j.contains("utc")) {
        f.clock.utcMs = r.Integer<int64_t>(j, "utc", 0, int64_t{1} << 53);
        // The same rebasing as in WriteFrame. If the two differed, each later frame without "utc"
        // would get another time than the recorded one.
        utcBase = f.clock.utcMs;
        utcBaseRun = f.clock.runTime;
    } else {
        f.clock.utcMs = PredictedUtc(utcBase, utcBaseRun, f.clock.runTime);
    }
    // An offset holds until a later frame changes it.
    f.clock.offsetSeconds = j.contains("tz") ? r.Integer<int32_t>(j, "tz", -L::kOffsetSeconds, L::kOffsetSeconds)
                                             : last.offsetSeconds;
    if (j.contains("p")) {
        const json& p = j["p"];
        // Events lie flat in one array, three entries each: [0, 10.5, 20, 2, 10.5, 20] is two
        // events, both at (10.5, 20).
        if (!p.is_array() || p.size() % 3 != 0) r.Fail("\"p\" must hold kind, x and y per pointer event");
        if (p.size() / 3 > L::kPointerEventsPerFrame) r.Fail("\"p\" holds too many pointer events");
        for (size_t i = 0; i < p.size(); i += 3) {
            if (!p[i].is_number_unsigned() || p[i].get<uint64_t>() > 2) r.Fail("\"p\": the kind must be 0, 1 or 2");
            PointerInput in;
            in.kind = static_cast<PointerEvent>(p[i].get<uint64_t>());
            in.position.x = static_cast<float>(r.Real(p[i + 1], "\"p\": x", -L::kCoordinate, L::kCoordinate));
            in.position.y = static_cast<float>(r.Real(p[i + 2], "\"p\": y", -L::kCoordinate, L::kCoordinate));
            f.pointer.push_back(in);
        }
    }
    if (j.contains("t")) {
        const json& t = j["t"];
        if (!t.is_array()) r.Fail("\"t\" must be a list of text edits");
        if (t.size() > L::kTextEditsPerFrame) r.Fail("\"t\" holds too many text edits");
        // Counts bytes over all edits of the frame, as the limit is per frame and not per edit.
        size_t typed = 0;
        for (const json& edit : t) {
            // A number is an editing key, and its edit has empty text.
            if (edit.is_number_unsigned() && edit.get<uint64_t>() <= static_cast<uint64_t>(TextKey::End)) {
                f.text.push_back({std::string(), static_cast<TextKey>(edit.get<uint64_t>())});
                continue;
            }
            std::string text;
            if (edit.is_string()) {
                text = edit.get<std::string>();
            } else if (edit.is_object()) {
                text = r.MaybeBinary(edit, "s", "S", L::kTypedBytesPerFrame);
            }
            // Text is still empty here for a number out of range, another JSON type, an object
            // without "s" or "S", and an empty string; all of these are refused.
            if (text.empty()) r.Fail("\"t\": an edit must be typed text or a key from 0 to 6");
            typed += text.size();
            if (typed > L::kTypedBytesPerFrame) r.Fail("\"t\" holds too much typed text");
            // The key is only a filler here, as the edit carries typed text.
            f.text.push_back({std::move(text), TextKey::Backspace});
        }
    }
    if (j.contains("w")) {
        const json& w = j["w"];
        if (!w.is_array()) r.Fail("\"w\" must be a list of replies");
        if (w.size() > L::kRepliesPerFrame) r.Fail("\"w\" holds too many replies");
        for (const json& reply : w) f.replies.push_back(ReadReply(reply, r));
    }
    if (j.contains("a")) f.callbacks = r.Integer<size_t>(j, "a", 0, L::kCallbacksPerFrame);
    return f;
}

}  // namespace

// Writes the first 4 bytes of the key's SHA-256 digest as 8 hex digits, high half of each byte
// first: a byte 0x0f becomes "0f". It serves to tell whether two keys are the same, though
// different keys can share a fingerprint.
std::string KeyFingerprint(std::string_view key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(key.data(), key.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw RecordingError("cannot compute the key's fingerprint");
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < kCheckDigits / 2; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xf];
    }
    return out;
}

RecordingWriter::RecordingWriter(const std::filesystem::path& file) : _path(file.string()) {
    // An existing file at this path is emptied. O_CLOEXEC keeps the descriptor from programs the
    // process starts.
    _fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (_fd < 0) throw RecordingError("cannot write " + _path + ": " + std::strerror(errno));
}

RecordingWriter::~RecordingWriter() {
    if (_fd >= 0) ::close(_fd);
}

// Puts the check in as the last member by replacing the body's closing brace: {"a":2} becomes
// {"a":2,"h":"..."}. VerifiedBody reverses exactly this, so the two must change together.
void RecordingWriter::WriteLine(const json& j) {
    std::string body = j.dump();
    std::string check = Check(_chain, body);
    std::string line = (body == "{}" ? std::string("{") : body.substr(0, body.size() - 1) + ",") + "\"h\":\"" + check +
                       "\"}\n";
    // Tested before the first byte is written, so a line that is too long leaves the file and the
    // chain as they were.
    if (line.size() > L::kLineBytes) throw RecordingError(_path + ": a line of " + std::to_string(line.size()) +
                                                          " bytes is over what a recording may hold");
    size_t done = 0;
    while (done < line.size()) {
        // write may take only part of the line, so the loop goes on from where it stopped; a call
        // interrupted by a signal is repeated. After a real error part of a line can remain
        // without its newline, and ReadRecording leaves such a last line out.
        ssize_t n = ::write(_fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw RecordingError("cannot write " + _path + ": " + std::strerror(errno));
        done += static_cast<size_t>(n);
    }
    // Moves on only once the whole line is out, as the next check builds on it.
    _chain = check;
    _bytes += line.size();
}

void RecordingWriter::WriteHeader(const RecordingHeader& h) {
    json j = {{"pathmerge", kMagic}, {"format", h.format}, {"version", h.version},   {"seed", h.seed},
              {"width", h.width},    {"height", h.height}, {"window", h.window},     {"utc", h.utcStartMs},
              {"tz", h.offsetSeconds}, {"keyCheck", h.keyCheck}, {"settings", h.settings}};
    // The starting point for predictions, the same one ReadRecording sets after the header. A
    // first frame that lasts exactly kFrameSeconds therefore needs no clock members.
    _last = ClockFrame{VirtualClock::kFrameSeconds, 0, h.utcStartMs, h.offsetSeconds};
    _utcBase = h.utcStartMs;
    _utcBaseRun = 0;
    WriteLine(j);
}

void RecordingWriter::WriteFile(const RecordedFile& file) {
    if (file.bytes.size() > L::kSavedFileBytes)
        throw RecordingError(file.name + " is over the " + std::to_string(L::kSavedFileBytes >> 20) +
                             " MiB a recording may hold");
    // Base64, because a saved file may hold bytes that JSON text cannot.
    WriteLine({{"file", file.name}, {"data", Crypto::Base64Encode(file.bytes)}});
}

void RecordingWriter::WriteFrame(const RecordedFrame& f) {
    json j = json::object();
    // The fewest clock members that give back exactly this frame's times.
    const double dt = f.clock.frameTime, rt = f.clock.runTime;
    ClockFrame decoded;
    // Decodes with the reader's own function and compares exactly. A rounding difference in the
    // last bit makes the shorter form fail, and a fuller one is tried.
    auto same = [&](const double* d, const double* r) {
        DecodeClock(_last, d, r, decoded);
        return decoded.frameTime == dt && decoded.runTime == rt;
    };
    // Nothing to write: the line without clock members already gives this frame's times.
    if (same(nullptr, nullptr)) {
    } else if (same(nullptr, &rt)) {
        j["rt"] = rt;
    } else if (same(&dt, nullptr)) {
        j["dt"] = dt;
    } else {
        j["dt"] = dt;
        j["rt"] = rt;
    }
    // A clock that drifted or was set gets written once: if 5000 was predicted and it shows 5003,
    // later frames are predicted from 5003.
    if (f.clock.utcMs != PredictedUtc(_utcBase, _utcBaseRun, rt)) {
        j["utc"] = f.clock.utcMs;
        _utcBase = f.clock.utcMs;
        _utcBaseRun = rt;
    }
    if (f.clock.offsetSeconds != _last.offsetSeconds) j["tz"] = f.clock.offsetSeconds;
    if (!f.pointer.empty()) {
        json p = json::array();
        for (const auto& in : f.pointer) {
            p.push_back(static_cast<int>(in.kind));
            p.push_back(in.position.x);
            p.push_back(in.position.y);
        }
        j["p"] = std::move(p);
    }
    if (!f.text.empty()) {
        // Typed text as strings, editing keys as numbers, in the order they came.
        json t = json::array();
        for (const auto& edit : f.text) {
            if (edit.IsKey()) {
                t.push_back(static_cast<int>(edit.key));
            } else if (IsUtf8(edit.text)) {
                t.push_back(edit.text);
            } else {
                // An object marks the text as Base64; as a bare string the reader would take it
                // for typed text.
                t.push_back({{"S", Crypto::Base64Encode(edit.text)}});
            }
        }
        j["t"] = std::move(t);
    }
    if (!f.replies.empty()) {
        json w = json::array();
        for (const auto& x : f.replies) {
            // The reader refuses a larger body, so recording fails here instead of producing a
            // file that cannot be read back.
            if (x.response.body.size() > L::kBodyBytes)
                throw RecordingError("a reply of " + std::to_string(x.response.body.size()) +
                                     " bytes is over what a recording may hold");
            json reply = {{"n", x.sequence}, {"m", x.method}, {"u", x.url.substr(0, L::kUrlBytes)},
                          {"c", x.response.responseCode}};
            // The cut goes by bytes and may split a UTF-8 character; PutText then stores the text
            // as Base64.
            PutText(reply, "e", "E", x.response.error.substr(0, L::kErrorBytes));
            PutText(reply, "b", "B", x.response.body);
            if (x.immediate) reply["i"] = true;
            w.push_back(std::move(reply));
        }
        j["w"] = std::move(w);
    }
    if (f.callbacks > 0) j["a"] = f.callbacks;
    // The next frame is predicted from this clock, as ReadRecording does with its own last frame.
    _last = f.clock;
    WriteLine(j);
}

// The count must equal the number of frame lines written, or ReadRecording refuses the file.
void RecordingWriter::WriteEnd(uint64_t frames) { WriteLine({{"end", frames}}); }

// Loads the whole file and goes through it line by line, carrying the chain, the last clock and
// the UTC base along. It either returns a recording in which every complete line passed its checks
// or throws.
Recording ReadRecording(const std::filesystem::path& file, std::string_view expectedVersion) {
    const std::string name = file.string();
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) throw RecordingError("cannot read " + name + ": " + ec.message());
    // Tested before the buffer is allocated, which is as large as the file.
    if (size > L::kFileBytes) throw RecordingError(name + " is over the " + std::to_string(L::kFileBytes >> 20) + " MiB a recording may hold");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw RecordingError("cannot read " + name);
    std::string text(size, '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // Catches a file that became shorter after its size was taken.
    if (static_cast<uint64_t>(in.gcount()) != size) throw RecordingError("cannot read " + name);

    Recording rec;
    std::string chain;
    ClockFrame last;
    int64_t utcBase = 0;
    double utcBaseRun = 0;
    size_t start = 0, lineNo = 0;
    bool ended = false;
    // A last line without its newline was being written when the run stopped: it is left out.
    for (size_t nl = text.find('\n'); nl != std::string::npos; start = nl + 1, nl = text.find('\n', start)) {
        ++lineNo;
        LineReader r(name, lineNo);
        if (nl - start > L::kLineBytes) r.Fail("the line is too long");
        std::string line = text.substr(start, nl - start);
        if (ended) r.Fail("nothing may follow the end of the recording");
        if (lineNo == 1) {
            // The header is first read without verification, on a copy of the chain, so that a
            // recording from another version is reported as such even if its check differs. The
            // second call verifies the line and moves the real chain on.
            std::string probe = chain;
            json j = VerifiedBody(line, probe, r, false);
            rec.header = ReadHeader(j, r, expectedVersion, name);
            VerifiedBody(line, chain, r);
            last = ClockFrame{VirtualClock::kFrameSeconds, 0, rec.header.utcStartMs, rec.header.offsetSeconds};
            utcBase = rec.header.utcStartMs;
            continue;
        }
        json j = VerifiedBody(line, chain, r);
        if (j.contains("file")) {
            // Fixes the order of lines: a saved file after the first frame is refused.
            if (!rec.frames.empty()) r.Fail("saved files must come before the frames");
            if (rec.files.size() >= L::kSavedFiles) r.Fail("too many saved files");
            rec.files.push_back(ReadSavedFile(j, r));
            // Compares the new name with each earlier one; with at most 8 files a plain loop will
            // do.
            for (size_t i = 0; i + 1 < rec.files.size(); ++i)
                if (rec.files[i].name == rec.files.back().name) r.Fail("the file " + rec.files.back().name + " is saved twice");
        } else if (j.contains("end")) {
            // A count that differs means frames are missing or surplus.
            if (r.Integer<uint64_t>(j, "end", 0, L::kFrames) != rec.frames.size())
                r.Fail("the end does not match the number of frames");
            ended = true;
        } else {
            if (rec.frames.size() >= L::kFrames) r.Fail("too many frames");
            rec.frames.push_back(ReadFrame(j, r, last, utcBase, utcBaseRun));
            last = rec.frames.back().clock;
        }
    }
    // No line ended in a newline: the file is empty or stops within its header.
    if (lineNo == 0) throw RecordingError(name + " is not a Pathmerge recording");
    // A missing end line is no error; the frames read so far are returned and the recording is
    // marked incomplete.
    rec.complete = ended;
    return rec;
}

}  // namespace pm
