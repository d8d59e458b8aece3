// The recording file: what goes in comes back bit for bit; cut, changed, foreign and oversized files.
#include "engine/replay/RecordingFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace pm;
using namespace pm::test;

namespace {

constexpr const char* kVersion = "1.0.0";

RecordingHeader Header() {
    RecordingHeader h;
    h.version = kVersion;
    // The largest 64-bit value, which would be rounded if it passed through a double on its way to
    // or from the file.
    h.seed = 18446744073709551615ull;
    h.width = 540;
    h.height = 960;
    h.window = true;
    h.utcStartMs = 1'767'225'600'123;
    h.offsetSeconds = 3600;
    h.keyCheck = KeyFingerprint("Qw7rTp2Lm9Zc4Vb8");
    h.settings = {{"timeServerUrl", "http://127.0.0.1:1"}};
    return h;
}

// Frames whose clocks take each of the encodings: steady virtual frames, real-time frames, a long
// frame, a clock set back, a time-zone change.
std::vector<RecordedFrame> Frames() {
    std::vector<RecordedFrame> frames;
    auto add = [&](double dt, double rt, int64_t utc, int32_t tz) {
        RecordedFrame f;
        f.clock = {dt, rt, utc, tz};
        frames.push_back(f);
    };
    double rt = 0;
    for (int i = 0; i < 3; ++i) {
        // Adding the frame time step by step makes each run time exactly the previous one plus dt.
        rt += 1.0 / 60.0;
        // UTC follows the run time rounded to whole milliseconds: 17, 33 and 50 ms after the
        // start.
        add(1.0 / 60.0, rt, 1'767'225'600'123 + std::llround(rt * 1000), 3600);
    }
    // Run time still follows from the frame time, but UTC does not: about 67 ms have run, while
    // the clock stands 77 ms after the start.
    add(0.0171234567, rt + 0.0171234567, 1'767'225'600'200, 3600);
    add(0.5, 0.123, 5, 3600);        // run time that does not follow: both members
    // Run time and UTC both move on by 0.2 s, from 0.123 to 0.323 and from 5 to 205, so the zone
    // is the only surprise.
    add(0.2, 0.323, 205, -7200);     // zone change
    // Three events in one frame, whose order must survive. They include a negative coordinate and
    // 0.1f, which has no exact binary form.
    frames[1].pointer = {{PointerEvent::Press, {10.5f, 20.25f}}, {PointerEvent::Move, {11.f, 1919.75f}},
                         {PointerEvent::Release, {-3.f, 0.1f}}};
    HttpExchange ok{0, "GET", "http://127.0.0.1:1/timestamp", false, {true, 200, "", R"({"timestamp":5})"}};
    // The body holds a zero byte and bytes that are not valid UTF-8. Its length is given because a
    // plain literal would stop at the zero.
    HttpExchange binary{1, "POST", "http://127.0.0.1:1/submitV2", false, {true, 500, "HTTP error 500", std::string("\xff\x00\xfe", 3)}};
    HttpExchange immediate{2, "GET", "http://x/", true, {true, 0, "cannot create a web request", ""}};
    frames[2].replies = {ok, binary, immediate};
    frames[4].callbacks = 3;
    // An entry with empty text is a key press. The texts cover plain letters, a two-byte UTF-8
    // character and a lone byte that is not valid UTF-8.
    frames[3].text = {{"jo", TextKey::Backspace}, {"", TextKey::Backspace}, {"\xc3\xa9@x.com", TextKey::Backspace},
                      {"", TextKey::Enter}, {std::string("\xff", 1), TextKey::Backspace}};
    return frames;
}

// Binary mode keeps line ends and zero bytes as they are on disk, so edits made to the text hit
// the real bytes.
std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Spit(const std::filesystem::path& file, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anyone reads it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Writes one record to a line: the header, Data.db, then the six frames, so frames[1] is on the
// fourth line and frames[2] on the fifth. Without finish the end record is left out, as after a
// run that was killed. The writer is gone by the time the path is returned.
std::filesystem::path WriteSample(const TempDir& dir, bool finish = true) {
    auto file = dir / "run.pmr";
    RecordingWriter w(file);
    w.WriteHeader(Header());
    w.WriteFile({"Data.db", std::string("SQLite\0\x01\xff", 9)});
    for (const auto& f : Frames()) w.WriteFrame(f);
    if (finish) w.WriteEnd(Frames().size());
    return file;
}

// Gives the reader's message, or an empty string if the file was accepted. Other exception types
// pass through and fail the test.
std::string Refusal(const std::filesystem::path& file, const char* version = kVersion) {
    try {
        ReadRecording(file, version);
    } catch (const RecordingError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(RecordingFile, GivesBackEveryFieldExactly) {
    TempDir dir;
    auto rec = ReadRecording(WriteSample(dir), kVersion);
    EXPECT_TRUE(rec.complete);
    auto h = Header();
    EXPECT_EQ(rec.header.seed, h.seed);
    EXPECT_EQ(rec.header.width, 540);
    EXPECT_EQ(rec.header.height, 960);
    EXPECT_TRUE(rec.header.window);
    EXPECT_EQ(rec.header.utcStartMs, h.utcStartMs);
    EXPECT_EQ(rec.header.offsetSeconds, 3600);
    EXPECT_EQ(rec.header.keyCheck, h.keyCheck);
    EXPECT_EQ(rec.header.settings, h.settings);
    ASSERT_EQ(rec.files.size(), 1u);
    EXPECT_EQ(rec.files[0].bytes, std::string("SQLite\0\x01\xff", 9));
    auto expected = Frames();
    // Stops the test on a wrong count, since the indexing below would otherwise run past the end.
    ASSERT_EQ(rec.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto &got = rec.frames[i].clock, &want = expected[i].clock;
        EXPECT_EQ(got.frameTime, want.frameTime) << "frame " << i;  // bit for bit, not nearly
        EXPECT_EQ(got.runTime, want.runTime) << "frame " << i;
        EXPECT_EQ(got.utcMs, want.utcMs) << "frame " << i;
        EXPECT_EQ(got.offsetSeconds, want.offsetSeconds) << "frame " << i;
        EXPECT_EQ(rec.frames[i].callbacks, expected[i].callbacks);
    }
    ASSERT_EQ(rec.frames[1].pointer.size(), 3u);
    EXPECT_EQ(rec.frames[1].pointer[1].kind, PointerEvent::Move);
    EXPECT_EQ(rec.frames[1].pointer[1].position.y, 1919.75f);
    EXPECT_EQ(rec.frames[1].pointer[2].position.y, 0.1f);
    ASSERT_EQ(rec.frames[3].text.size(), 5u);
    EXPECT_EQ(rec.frames[3].text[0].text, "jo");
    EXPECT_TRUE(rec.frames[3].text[1].IsKey());
    EXPECT_EQ(rec.frames[3].text[2].text, "\xc3\xa9@x.com");
    EXPECT_EQ(rec.frames[3].text[3].key, TextKey::Enter);
    EXPECT_EQ(rec.frames[3].text[4].text, std::string("\xff", 1));
    ASSERT_EQ(rec.frames[2].replies.size(), 3u);
    EXPECT_EQ(rec.frames[2].replies[0].response.body, R"({"timestamp":5})");
    EXPECT_EQ(rec.frames[2].replies[1].response.body, std::string("\xff\x00\xfe", 3));
    EXPECT_EQ(rec.frames[2].replies[1].response.error, "HTTP error 500");
    EXPECT_EQ(rec.frames[2].replies[1].method, "POST");
    EXPECT_TRUE(rec.frames[2].replies[2].immediate);
    EXPECT_FALSE(rec.frames[2].replies[0].immediate);
}

TEST(RecordingFile, QuietHeadlessFramesTakeAFewBytesEach) {
    TempDir dir;
    auto file = dir / "quiet.pmr";
    RecordingWriter w(file);
    w.WriteHeader(Header());
    // Taken after the header, so that only frame bytes are counted.
    auto before = w.BytesWritten();
    double rt = 0;
    for (int i = 0; i < 60; ++i) {
        rt += 1.0 / 60.0;
        RecordedFrame quiet;
        quiet.clock = {1.0 / 60.0, rt, Header().utcStartMs + std::llround(rt * 1000), 3600};
        w.WriteFrame(quiet);
    }
    // Integer division drops the remainder, so up to 1079 bytes for the 60 frames still pass.
    EXPECT_LE((w.BytesWritten() - before) / 60, 17u);
}

TEST(RecordingFile, ACutOffRunKeepsItsWholeFrames) {
    TempDir dir;
    auto file = WriteSample(dir, false);
    std::string text = Slurp(file);
    // A kill in the middle of the last frame's line.
    Spit(file, text.substr(0, text.size() - 7));
    auto rec = ReadRecording(file, kVersion);
    EXPECT_FALSE(rec.complete);
    EXPECT_EQ(rec.frames.size(), Frames().size() - 1);
}

TEST(RecordingFile, RefusesForeignChangedAndOversizedFiles) {
    TempDir dir;
    std::string good = Slurp(WriteSample(dir));
    // Changes the first match in a copy of the good file and leaves the stored checks alone. The
    // expectation catches a pattern that no longer occurs, which would make its case meaningless.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        std::string mentions;
    };
    // The first two edits must be reported as a wrong version or format, not as a failed check, so
    // the user learns the real reason. The two after them alter a frame and must name its line.
    // The last one adds a line behind a valid end record.
    std::vector<Case> cases = {
        {replace("\"version\":\"1.0.0\"", "\"version\":\"0.9.3\""), "Pathmerge 0.9.3 (recording format 1); this is Pathmerge 1.0.0"},
        {replace("\"format\":1", "\"format\":2"), "recording format 2"},
        {replace("10.5", "12.5"), "line 4: the line does not match its check"},
        {replace("\"timestamp\\\":5", "\"timestamp\\\":6"), "line 5: the line does not match its check"},
        {"", "not a Pathmerge recording"},
        {"{\"some\":\"json\"}\n", "no check"},
        {good + "{\"h\":\"00000000\"}\n", "nothing may follow the end"},
    };
    for (auto& c : cases) {
        Spit(dir / "bad.pmr", c.text);
        auto why = Refusal(dir / "bad.pmr");
        EXPECT_NE(why.find(c.mentions), std::string::npos) << "expected '" << c.mentions << "', got '" << why << "'";
    }
    // The untouched file is refused too once the reading program has another version.
    EXPECT_NE(Refusal(dir / "run.pmr", "1.1.0").find("this is Pathmerge 1.1.0"), std::string::npos);
}

TEST(RecordingFile, RefusesFieldsOutOfRangeEvenWithAGoodCheck) {
    struct Case {
        // Puts one bad value into otherwise valid records before they are written. The writer then
        // computes a matching check for it, so only the reader's range checks can refuse the file.
        std::function<void(RecordingHeader&, RecordedFile&, RecordedFrame&)> spoil;
        std::string mentions;
    };
    std::vector<Case> cases = {
        {[](auto& h, auto&, auto&) { h.width = 10; }, "\"width\" is out of range"},
        {[](auto&, auto& f, auto&) { f.name = "../escape"; }, "plain file name"},
        {[](auto&, auto&, auto& fr) { fr.pointer = {{PointerEvent::Move, {3e7f, 0.f}}}; }, "\"p\": x is out of range"},
        {[](auto&, auto&, auto& fr) { fr.replies = {{0, "PUT", "u", false, {true, 200, "", ""}}}; }, "GET or POST"},
        {[](auto&, auto&, auto& fr) { fr.replies = {{0, "GET", "u", false, {true, 1000, "", ""}}}; }, "\"c\" is out of range"},
        {[](auto&, auto&, auto& fr) { fr.clock = {-1.0, 1.0, 0, 0}; }, "\"dt\" is out of range"},
        {[](auto&, auto&, auto& fr) { fr.callbacks = 5000; }, "\"a\" is out of range"},
        {[](auto&, auto&, auto& fr) { fr.text = {{std::string(70 * 1024, 'x'), TextKey::Backspace}}; }, "too much typed text"},
    };
    for (auto& c : cases) {
        TempDir dir;
        RecordingHeader h = Header();
        RecordedFile file{"Data.db", "x"};
        RecordedFrame frame;
        // A valid first frame: 1/60 s rounds to 17 ms. Without it a case could be refused for
        // something other than its own fault.
        frame.clock = {1.0 / 60.0, 1.0 / 60.0, h.utcStartMs + 17, h.offsetSeconds};
        c.spoil(h, file, frame);
        {
            // The scope closes the writer before the file is read.
            RecordingWriter w(dir / "spoilt.pmr");
            w.WriteHeader(h);
            w.WriteFile(file);
            w.WriteFrame(frame);
        }
        auto why = Refusal(dir / "spoilt.pmr");
        EXPECT_NE(why.find(c.mentions), std::string::npos) << "expected '" << c.mentions << "', got '" << why << "'";
    }
}

TEST(RecordingFile, KeepsAFingerprintOfTheKeyNeverTheKey) {
    TempDir dir;
    std::string text = Slurp(WriteSample(dir));
    EXPECT_EQ(text.find("Qw7rTp2Lm9Zc4Vb8"), std::string::npos);
    // The two keys differ only in their last character.
    EXPECT_NE(KeyFingerprint("Qw7rTp2Lm9Zc4Vb8"), KeyFingerprint("Qw7rTp2Lm9Zc4Vb9"));
    EXPECT_EQ(KeyFingerprint("Qw7rTp2Lm9Zc4Vb8").size(), 8u);
}
