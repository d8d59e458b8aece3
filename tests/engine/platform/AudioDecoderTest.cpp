/*
 * Decodes real game sounds and WAV files assembled in memory, and checks format, length, samples
 * and error texts. OpenAudioFile or OpenAudioBytes gives a decoder, DecodeAll drains it into a
 * PcmClip up to a limit in seconds, and DecoderStream converts a decoder's output to the rate and
 * channels of a mixer. Refused sounds arrive as AudioError. The tests need the game's sounds under
 * the build directory.
 */
#include "engine/platform/AudioDecoder.h"

#include "engine/platform/Audio.h"
#include "engine/platform/DecoderStream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace pm;

namespace {

const std::filesystem::path kSounds = std::filesystem::path(PM_BINARY_DIR) / "assets" / "Audio";

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct Wav {
    uint16_t channels = 1;
    uint32_t rate = 44100;
    // Goes into the header only; the samples are written as 16 bits whatever it says.
    uint16_t bits = 16;
    std::vector<int16_t> samples;
    // The data size the header states, when it lies.
    std::optional<uint32_t> statedBytes;
    bool dataFirst = false;
};

// Builds the header by hand so that a test can make single fields lie. The numbers are copied in
// host byte order, which matches WAV's little-endian layout on a little-endian machine.
std::string WavBytes(const Wav& wav) {
    std::string out;
    auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(wav.samples.size() * 2);
    auto data = [&] {
        out += "data";
        u32(wav.statedBytes.value_or(bytes));
        out.append(reinterpret_cast<const char*>(wav.samples.data()), bytes);
    };
    out += "RIFF";
    // 36 is what follows this field besides the samples: 4 for WAVE, 8 + 16 for the fmt chunk and
    // 8 for the data chunk's header.
    u32(36 + bytes);
    out += "WAVE";
    if (wav.dataFirst) data();
    out += "fmt ";
    u32(16);
    u16(1);
    u16(wav.channels);
    u32(wav.rate);
    // Bytes per second, then bytes per frame: 22050 Hz stereo at 16 bits gives 88200 and 4.
    u32(wav.rate * wav.channels * wav.bits / 8);
    u16(static_cast<uint16_t>(wav.channels * wav.bits / 8));
    u16(wav.bits);
    if (!wav.dataFirst) data();
    return out;
}

int16_t Peak(const PcmClip& clip) {
    int peak = 0;
    for (int16_t s : clip.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return static_cast<int16_t>(peak);
}

}  // namespace

TEST(AudioDecoder, TheGamesOggAndMp3DecodeAtTheirOwnFormatAndLength) {
    struct Case {
        const char* file;
        double tolerance;  // MP3 frames pad the ends
    };
    for (Case c : {Case{"pp_fly.ogg", 0.001}, Case{"pp_fly.mp3", 0.06}}) {
        SCOPED_TRACE(c.file);
        auto decoder = OpenAudioFile(kSounds / c.file);
        // Asked before decoding, so the answer cannot come from having counted the decoded frames.
        auto stated = decoder->TotalFrames();
        PcmClip clip = DecodeAll(*decoder, 60, c.file);
        EXPECT_EQ(clip.channels, 1) << "a mono source stays mono";
        EXPECT_EQ(clip.rate, 44100);
        EXPECT_NEAR(clip.Seconds(), 0.8, c.tolerance);
        // -1 dB of full scale is about 29200; the lower bound leaves room for lossy coding.
        EXPECT_GT(Peak(clip), 20000) << "written peaking at -1 dB";
        ASSERT_TRUE(stated.has_value());
        EXPECT_EQ(*stated, static_cast<int64_t>(clip.Frames())) << "the stated length is the decoded one";
    }
}

TEST(AudioDecoder, PcmWavSamplesComeBackExactlyAndATruncatedOnePlaysWhatItHas) {
    Wav wav;
    wav.channels = 2;
    wav.rate = 22050;
    // Runs from -30000 to 999 * 61 - 30000 = 30939, within int16_t, so no value wraps.
    for (int i = 0; i < 1000; ++i) wav.samples.push_back(static_cast<int16_t>(i * 61 - 30000));
    PcmClip clip = DecodeAll(*OpenAudioBytes(WavBytes(wav), "tone.wav"), 60, "tone.wav");
    EXPECT_EQ(clip.channels, 2);
    EXPECT_EQ(clip.rate, 22050);
    EXPECT_EQ(clip.samples, wav.samples);

    // The header now claims 1 GiB while 2000 bytes follow. The 1000 samples in two channels are
    // 500 frames, and those still come out.
    wav.statedBytes = 1u << 30;
    EXPECT_EQ(DecodeAll(*OpenAudioBytes(WavBytes(wav), "cut.wav"), 60, "cut.wav").Frames(), 500u);
}

TEST(AudioDecoder, FilesWeCannotPlayAreClearErrorsNamingTheFile) {
    Wav good;
    good.samples.assign(100, 1000);
    auto with = [&](auto change) {
        Wav wav = good;
        change(wav);
        return WavBytes(wav);
    };
    const std::string ogg = Read(kSounds / "pp_fly.ogg");
    struct Case {
        std::string bytes;
        const char* says;
    };
    // The two rows that begin with OggS, one made up and one cut from a real sound, must be
    // refused as bad Vorbis and not as an unknown format.
    const std::vector<Case> cases = {
        {"", "not an Ogg Vorbis, MP3 or WAV file"},
        {"just some text", "not an Ogg Vorbis, MP3 or WAV file"},
        {"OggS" + std::string(200, 'x'), "not a valid Ogg Vorbis file"},
        {ogg.substr(0, 300), "not a valid Ogg Vorbis file"},
        {with([](Wav& w) { w.bits = 8; }), "not 16-bit PCM"},
        {with([](Wav& w) { w.channels = 6; }), "6 channels"},
        {with([](Wav& w) { w.rate = 100; }), "sample rate of 100 Hz"},
        {with([](Wav& w) { w.dataFirst = true; }), "samples before its format"},
        {with([](Wav& w) { w.samples.clear(); }), "holds no sound"},
    };
    for (const Case& c : cases) {
        try {
            // Opening and decoding are both inside the try, as either step may be the one that
            // refuses; both are given the name that the message must contain.
            DecodeAll(*OpenAudioBytes(c.bytes, "bad.snd"), 60, "bad.snd");
            ADD_FAILURE() << "accepted a file that should say: " << c.says;
        } catch (const AudioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("bad.snd"), std::string::npos) << e.what();
        }
    }
}

TEST(AudioDecoder, ACutOffFileEndsEarlyOrFailsAndASoundPastTheLimitIsRefused) {
    for (const char* file : {"pp_fly.ogg", "pp_fly.mp3"}) {
        const std::string bytes = Read(kSounds / file);
        const size_t full = DecodeAll(*OpenAudioBytes(bytes, file), 60, file).Frames();
        // Half a file may decode to fewer frames or be refused; both pass, but a sound of full
        // length does not.
        try {
            size_t cut = DecodeAll(*OpenAudioBytes(bytes.substr(0, bytes.size() / 2), file), 60, file).Frames();
            EXPECT_LT(cut, full) << file;
        } catch (const AudioError&) {
        }
        try {
            DecodeAll(*OpenAudioBytes(bytes, file), 0.5, file);
            ADD_FAILURE() << file << " is longer than half a second";
        } catch (const AudioError& e) {
            EXPECT_NE(std::string(e.what()).find("longer than"), std::string::npos) << e.what();
        }
    }
}

TEST(AudioDecoder, ASilentAudioKnowsTheSameLengthsAndRefusesWhatIsNoSound) {
    test::TempDir dir;
    std::ofstream(dir / "fake.ogg") << "not a sound";
    // SDL's dummy driver lets the audible Audio open without a sound device; the variable has to
    // be set before that object is made.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio silent(false);
    Audio loud(true);
    ASSERT_TRUE(loud.Audible());
    for (const char* file : {"pp_fly.ogg", "pp_fly.mp3", "game_background.ogg"}) {
        auto heard = loud.Load("a", kSounds / file);
        auto unheard = silent.Load("a", kSounds / file);
        EXPECT_DOUBLE_EQ(unheard->Length(), heard->Length()) << file;
        EXPECT_EQ(unheard->Samples(), nullptr) << "nothing decoded that nobody hears";
    }
    try {
        // The silent Audio keeps no samples, yet it must still look into the file and refuse text.
        silent.Load("fake", dir / "fake.ogg");
        ADD_FAILURE() << "loaded a text file";
    } catch (const AudioError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot load sound: " + (dir / "fake.ogg").string()), std::string::npos)
            << e.what();
    }
}

// Found by fuzz_sound_file: damaged MP3s whose loops differed. A seek kept the decoder's state, so a rewind opens
// a fresh handle; on such damage libmpg123 still builds some samples from uninitialised stack memory of its own
// (valgrind shows it), so there only the length must repeat.
TEST(AudioDecoder, ARewoundDecoderPlaysTheSameSoundAgain) {
    const auto regressions = std::filesystem::path(PM_SOURCE_DIR) / "fuzz" / "regressions" / "sound_file";
    struct Case {
        std::filesystem::path file;
        bool damaged;
    };
    for (const Case& c : {Case{regressions / "mp3_rewind_differs", true},
                          Case{regressions / "mp3_rewind_differs_on_the_same_handle", true},
                          Case{kSounds / "pp_fly.mp3", false}, Case{kSounds / "pp_fly.ogg", false}}) {
        auto decoder = OpenAudioFile(c.file);
        PcmClip first = DecodeAll(*decoder, 60, c.file.string());
        // The first DecodeAll has run the decoder to its end, so the second gets the sound only if
        // Rewind works.
        ASSERT_TRUE(decoder->Rewind()) << c.file;
        PcmClip again = DecodeAll(*decoder, 60, c.file.string());
        EXPECT_EQ(again.Frames(), first.Frames()) << c.file;
        if (!c.damaged) {
            EXPECT_EQ(again.samples, first.samples) << c.file;
        }
    }
}

TEST(DecoderStream, AStreamOfAnotherFormatComesOutAtTheMixersAndStartsOverOnRewind) {
    Wav wav;
    wav.rate = 22050;
    wav.samples.assign(2205, 10000);
    auto readAll = [](DecoderStream& stream, size_t channels) {
        std::vector<int16_t> out;
        // Room for 300 frames of two channels, the most used here. Read returns frames, not
        // samples, hence the factor in the insert, and 0 at the end.
        int16_t part[2 * 300];
        while (size_t got = stream.Read(part, 300)) out.insert(out.end(), part, part + channels * got);
        return out;
    };
    DecoderStream stream(OpenAudioBytes(WavBytes(wav), "mono.wav"), "mono.wav", 44100, 2);
    auto first = readAll(stream, 2);
    EXPECT_NEAR(static_cast<double>(first.size()) / 2, 4410, 64) << "a tenth of a second at twice the rate";
    // Skips 200 stereo frames at both ends, where resampling may bend the edges. Adding to i
    // instead of subtracting from size() avoids unsigned wrap-around for a short result.
    for (size_t i = 400; i + 400 < first.size(); ++i) ASSERT_NEAR(first[i], 10000, 40) << i;
    ASSERT_TRUE(stream.Rewind());
    EXPECT_EQ(readAll(stream, 2), first);

    DecoderStream same(OpenAudioBytes(WavBytes(wav), "mono.wav"), "mono.wav", 22050, 1);
    EXPECT_EQ(readAll(same, 1), wav.samples) << "a stream at the mixer's own format passes unchanged";
}
