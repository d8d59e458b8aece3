/*
 * Synthesises WAV files in a temporary directory, plays them through an Audio object on SDL
 * drivers that need no sound hardware, and checks the results. The first test uses the dummy
 * driver and looks at clip and source state; the second uses the disk driver and counts the sample
 * levels in the recorded output. Both set the driver in the environment before building the Audio
 * object, because SDL picks it when audio is initialised.
 */
#include "engine/platform/Audio.h"

#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

using namespace pm;

namespace {

// A 16-bit stereo WAV file at 44.1 kHz whose frame `i` is sample(i) on both sides.
template <typename Sample>
void WriteWav(const std::filesystem::path& file, double seconds, Sample sample) {
    constexpr uint32_t kRate = 44100;
    const auto frames = static_cast<uint32_t>(seconds * kRate);
    const uint32_t bytes = frames * 4;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header, then the samples. For 0.3 s that is 36 + 13230 * 4 = 52956.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i) {
        auto s = static_cast<int16_t>(sample(i));
        u16(static_cast<uint16_t>(s));
        u16(static_cast<uint16_t>(s));
    }
}

// At 0.05 radians a frame the tone is about 351 Hz, and its peak of 8000 stays well inside 16
// bits.
void WriteTone(const std::filesystem::path& file, double seconds) {
    WriteWav(file, seconds, [](uint32_t i) { return 8000 * std::sin(i * 0.05); });
}

// Waits (in real time: the device plays at its own pace) until none of the sources plays.
bool WaitUntilQuiet(std::initializer_list<std::shared_ptr<AudioSource>> sources) {
    // Gives up after a thousand polls of 5 ms, so a source that never ends fails the caller's
    // assertion instead of hanging the test.
    for (int waited = 0; waited < 5000; waited += 5) {
        if (std::none_of(sources.begin(), sources.end(), [](const auto& s) { return s->IsPlaying(); })) return true;
        SDL_Delay(5);
    }
    return false;
}

}  // namespace

TEST(AudioClips, ShortSoundsAreDecodedLongOnesStreamAndOnlyOneStreamPlays) {
    // A device nobody hears, but one that plays: streams advance as on a real one.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::TempDir dir;
    WriteTone(dir / "effect.wav", 1.5);
    WriteTone(dir / "music.wav", Audio::kStreamAboveSeconds + 2);
    WriteTone(dir / "other.wav", Audio::kStreamAboveSeconds + 1);
    Audio audio(true);
    ASSERT_TRUE(audio.Audible());

    auto effect = audio.Load("effect", dir / "effect.wav");
    auto music = audio.Load("music", dir / "music.wav");
    auto other = audio.Load("other", dir / "other.wav");
    EXPECT_NE(effect->Samples(), nullptr);
    EXPECT_FALSE(effect->Streamed());
    EXPECT_EQ(music->Samples(), nullptr);
    EXPECT_TRUE(music->Streamed());
    EXPECT_NEAR(effect->Length(), 1.5, 0.01);
    EXPECT_NEAR(music->Length(), Audio::kStreamAboveSeconds + 2, 0.01);

    auto song = audio.Play(music, 0.5f, true);
    auto click = audio.Play(effect);
    EXPECT_TRUE(song->IsPlaying());
    EXPECT_TRUE(click->IsPlaying());
    auto next = audio.Play(other);
    EXPECT_FALSE(song->IsPlaying()) << "the second stream replaces the first";
    EXPECT_TRUE(next->IsPlaying());
    EXPECT_TRUE(click->IsPlaying()) << "effects play beside a stream";
    song->Stop();
    EXPECT_TRUE(next->IsPlaying()) << "stopping a replaced stream leaves the new one";
    audio.StopAll();
    EXPECT_FALSE(next->IsPlaying());
    EXPECT_FALSE(click->IsPlaying());
}

TEST(AudioOutput, TheDeviceGetsEveryClipAtItsVolumeAndLoudOnesClipAtTheSampleLimit) {
    test::TempDir dir;
    // SDL's disk driver writes what the mixer hands it, in real time, into a file of 16-bit stereo frames.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
    constexpr double kSeconds = 0.3;
    constexpr size_t kFrames = 13230;
    WriteWav(dir / "quiet.wav", kSeconds, [](uint32_t) { return 12000; });
    WriteWav(dir / "loud.wav", kSeconds, [](uint32_t) { return 20000; });
    {
        // The enclosing scope destroys the Audio object before out.raw is read back.
        Audio audio(true);
        ASSERT_TRUE(audio.Audible());
        auto quiet = audio.Load("quiet", dir / "quiet.wav");
        auto loud = audio.Load("loud", dir / "loud.wav");
        // Waited out before the loud clips start, so it mixes with nothing: 12000 * 0.5 gives the
        // level 6000 counted below.
        ASSERT_TRUE(WaitUntilQuiet({audio.Play(quiet, 0.5f)}));
        ASSERT_TRUE(WaitUntilQuiet({audio.Play(loud), audio.Play(loud)}));
    }
    unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream in(dir / "out.raw", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    std::map<int16_t, size_t> frames;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        ASSERT_EQ(out[i], out[i + 1]) << "both sides alike at sample " << i;
        ++frames[out[i]];
    }
    // Silence around the clips has no fixed length, so it is left out.
    frames.erase(0);
    EXPECT_EQ(frames[6000], kFrames) << "the whole quiet clip at half its level";
    // Where the two loud plays overlap they saturate; any frame of one alone keeps its level.
    EXPECT_GT(frames[32767], kFrames / 2);
    // A lone loud frame stands for one source frame, a saturated one (20000 + 20000, cut to 32767)
    // for two. With 13000 frames overlapping, 460 stand alone: 460 + 26000 = 26460 = 2 * 13230.
    EXPECT_EQ(frames[20000] + 2 * frames[32767], 2 * kFrames);
    // Reading with [] inserts a missing level with count 0, so the expected levels are erased
    // before looking for strays.
    frames.erase(6000);
    frames.erase(20000);
    frames.erase(32767);
    EXPECT_TRUE(frames.empty()) << "no other level came out, e.g. " << frames.begin()->first;
}
